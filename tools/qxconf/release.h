// release.h: a whole release from one file: the request a release file fills, and the files for
// the end user that go beside the images.
#pragma once
#include "tools/qxconf/disks.h"

struct ReleaseRequest {
    std::string file;   // the release file, whose folder relative paths start from
    DisksRequest disks;
};

ReleaseRequest ReadRelease(const std::string& file);
// The autoexec lines that install from all the images at once in DOSBox-X or DOSBox Staging.
std::vector<std::string> InstallFromImages(const std::vector<std::string>& images, const std::string& driveC);
// README.TXT (how to install from the images, on a PC and in DOSBox) and dosbox.conf (the images
// mounted for DOSBox-X and DOSBox Staging, which swap them with Ctrl-F4), written into `folder`,
// which becomes `out`. Returns their paths in `out`.
std::vector<std::string> WriteTryOutFiles(const std::string& folder, const std::string& out, const Json& made);
