// archive_space.h: what the archive mode's programs unpack, read from the ZIPs behind them, so
// that SpaceNeeded can follow from it as it does in the other modes.
#pragma once
#include <string>
#include <vector>

#include "tools/qxconf/disks/disks.h"

// The folders the programs unpack into the target directory (the target directory first), each
// file once, whole, however many of the programs hold its parts; false when a program holds no ZIP
// that the extractor's own reader takes.
bool ArchiveFolders(const std::vector<std::string>& programs, std::vector<TargetFolder>& folders);
