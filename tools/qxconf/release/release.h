// release.h: a whole release from one file: the request a release file fills, and the files for
// the end user that go beside the images.
#pragma once
#include "tools/qxconf/disks/disks.h"

// The [web] table: where the web page goes and the product's name, its title.
struct WebRequest {
    std::string out;
    std::string name;
};

// A problem of a release, at a line of its release file (0 for the file as a whole).
struct ReleaseProblem {
    uint32_t line;
    std::string text;   // "FILE:LINE: reason"
};

struct ReleaseRequest {
    std::string file;   // the release file, whose folder relative paths start from
    DisksRequest disks;
    std::vector<ReleaseProblem> problems;   // what is wrong in the file itself
    std::map<Field, std::string> hints;     // what follows a refusal of a value: how else to write it
    WebRequest web;
};

// Refuses only a file that TOML cannot read; what is wrong in it goes into `problems`.
ReleaseRequest ReadRelease(const std::string& file);
// What 'qxconf help release' prints: every key the reader takes, by table, with what it takes and
// its default.
std::string ReleaseKeysHelp();
// Every problem of the release that shows before any packing, in line order: the file's own, the
// program, the output folder, the disk size, cluster and label, the values as set checks them (and
// a target on a floppy drive), and the product's names.
std::vector<ReleaseProblem> ReleaseProblems(const ReleaseRequest& release, bool force);
// A release problem as the file, the line (when its text names them) and the message.
Problem Located(const std::string& file, const ReleaseProblem& problem);
// A refusal raised while planning or writing the release, its problems located as above.
Refusal LocatedRefusal(const std::string& file, const Refusal& refusal);
// Refuses the release file `file` with every problem when there is any.
void RefuseProblems(const std::string& file, const std::vector<ReleaseProblem>& problems);
// The autoexec lines that install from all the images at once in DOSBox-X or DOSBox Staging.
std::vector<std::string> InstallFromImages(const std::vector<std::string>& images, const std::string& driveC);
// README.TXT (how to install from the images, on a PC and in DOSBox) and dosbox.conf (the images
// mounted for DOSBox-X and DOSBox Staging, which swap them with Ctrl-F4), written into `folder`,
// which becomes `out`. Returns their paths in `out`.
std::vector<std::string> WriteTryOutFiles(const std::string& folder, const std::string& out, const Json& made);
