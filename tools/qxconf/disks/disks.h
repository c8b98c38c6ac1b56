// disks.h: the floppy images of a release: the request that the disks command line and a release
// file both fill, the disk formats, the modes that plan the product onto disks, and the writer.
#pragma once
#include <ctime>
#include <map>

#include "tools/qxconf/qxconf.h"

// The standard FAT12 layouts that mformat makes, measured as free data clusters and root entries.
struct Format {
    const char* name;
    const char* mformatSize;
    uint32_t clusterBytes;
    uint32_t clusters;
    uint32_t rootEntries;
};

const Format& FormatNamed(const std::string& name, const std::string& where);

// How the product comes over: each mode has its planner in the table of disk_modes.cpp.
enum class DiskMode { Unset, Copy, Archive, Pack };

// 32 KB, the largest cluster DOS gives a FAT16 drive (a partition of 1 to 2 GB): counted in it,
// SpaceNeeded never passes a drive that the copy would then fill. A distributor who knows the
// target drives smaller may count in their cluster instead.
constexpr uint32_t DefaultClusterBytes = 32768;

struct DisksRequest {
    std::string program;
    std::string size;
    std::string out;
    std::string label = "DISK";   // each disk's volume label is this and its number
    uint32_t clusterBytes = DefaultClusterBytes;
    DiskMode mode = DiskMode::Unset;
    std::string product;                 // copy mode: the folder whose files go onto the disks
    std::string archiveName;             // archive mode: ArchiveName and one program per disk
    std::vector<std::string> archives;
    std::string pack;                    // pack mode: the folder packed into our own archives
    std::vector<std::string> exclude;    // copy and pack mode: what the walk leaves out (exclude.h)
    Changes changes;
    // Where a release file gave an input ("qx.toml:7: "), by the input's name; empty from a command line.
    std::map<std::string, std::string> origins;
    std::map<std::string, uint32_t> lines;   // the same inputs' lines, for problems in line order
    std::string Where(const std::string& input) const;
    uint32_t Line(const std::string& input) const;
};

struct DiskFile {
    std::string source;
    std::string name;   // on the disk
    uintmax_t size;
    std::string made{};   // a file qxconf makes itself (a pack mode archive): its bytes, then written
    time_t date = 0;      // into the work folder with this date, which becomes its source
};

struct Disk {
    std::vector<DiskFile> files;
    uint32_t clusters = 0;
};

// What a mode makes of the request: the files of each disk (disk 1 starts with INSTALL.COM), the
// ArchiveName the run needs, and the bytes the installation writes when the mode can know them.
struct DiskPlan {
    const char* mode;   // the mode's name
    std::vector<Disk> disks;
    std::string archiveName;
    bool spaceKnown = false;
    uintmax_t space = 0;
    // What the installation puts into the target directory, (path, source) each, when the mode
    // knows it; the configured program's source is empty until it is written.
    bool installsKnown = false;
    std::vector<std::pair<std::string, std::string>> installs;
};

DiskPlan PlanDisks(const DisksRequest& r, const Format& format, const DiskFile& program);
// What is wrong with the SpaceNeeded the request gives for the plan: less than the plan takes, or
// none given where the plan cannot know the space; with the input it is about. Empty when nothing.
struct InputProblem {
    std::string input, reason;
};
InputProblem SpaceProblem(const DisksRequest& r, const DiskPlan& plan);
bool Add(Disk& disk, const DiskFile& file, const Format& format);
std::string Upper(std::string s);

// One folder that an installation fills: its files' sizes and how many subfolders it holds.
struct TargetFolder {
    std::vector<uintmax_t> fileSizes;
    size_t subfolders = 0;
};
// The bytes the folders take on a FAT drive of `clusterBytes` clusters: every file and every
// directory (its entries, "." and ".." included) rounded up to whole clusters.
uintmax_t ClusteredBytes(const std::vector<TargetFolder>& folders, uint32_t clusterBytes);
// The most the extractor's run over `disks` disks holds at once on such a drive: the folders' bytes
// and the extractor's own files and folders beside them (extractor/extractor.h).
uintmax_t ExtractionBytes(std::vector<TargetFolder> folders, uint32_t clusterBytes, size_t disks);

// The images written: their names, labels, serials and files, and the configured INSTALL.COM.
struct Release {
    Json data;
    std::string program;   // the configured INSTALL.COM's bytes
    time_t date;           // the date it and the volume labels carry
    Json installs;         // as InstallsOf lists them; null when the mode cannot know
};

// What a release is before anything is written: the disks planned (packed, in the pack mode), the
// program configured for them, each checked as the installation will take it.
struct PlannedRelease {
    const Format* format;
    ProgramFile file;
    DiskPlan plan;
    Values values;
};
PlannedRelease PlanRelease(const DisksRequest& r);
// Writes the images into `folder`, which becomes r.out: the data names them there.
Release MakeDisks(const DisksRequest& r, const std::string& folder);
void PrintDisks(const Json& data);
// The output folder's marker: who wrote it, so that --force may replace it, and what the release
// installs, for try to compare.
std::string MarkerOf(const Release& made, const std::string& command);
// The volume label of disk n: the release's label and the disk number, refused when no DOS label.
std::string VolumeLabel(const std::string& label, size_t disk, const std::string& where);
// The images' date: SOURCE_DATE_EPOCH when set, else the newest of the files they carry.
time_t ReleaseDate(const std::vector<Disk>& disks, time_t programDate);
// With SOURCE_DATE_EPOCH set, files dated later go onto the disks dated by it (copies in scratch),
// as a checkout's files carry the time of the checkout.
void ClampDates(std::vector<Disk>& disks, const std::string& scratch);
void WriteImages(const std::string& folder, const std::string& out, const Format& format, const std::string& label, time_t date,
                 const std::vector<Disk>& disks, Json& made);
