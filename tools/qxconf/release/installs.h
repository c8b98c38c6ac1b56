// installs.h: what a release installs into the target directory, file by file, as a build records
// it in its output folder's marker, and what try finds different in a target directory.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "tools/qxconf/qxconf.h"

// Each file as (its path below the target directory, '/'-separated, as DOS names it; the host
// file that holds its bytes): the list of paths, sizes and CRC-32s.
Json InstallsOf(const std::vector<std::pair<std::string, std::string>>& files);

// What differs between the files below `target` and `installs`: each file missing, of other bytes,
// or not in the release, one line each in path order.
std::vector<std::string> InstallDifferences(const Json& installs, const std::string& target);
