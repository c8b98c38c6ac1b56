// disks.cpp: builds the floppy images of a release with mtools: INSTALL.COM, configured for the
// number of disks, on disk 1, and the product spread over the disks, as plain files for the copy
// mode or as one archive program per disk for the archive mode.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/qxconf/pack.h"
#include "tools/qxconf/qxconf.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The standard FAT12 layouts that mformat makes, measured as free data clusters and root entries.
struct Format {
    const char* name;
    const char* mformatSize;
    uint32_t clusterBytes;
    uint32_t clusters;
    uint32_t rootEntries;
};

const Format Formats[] = {
    {"360K", "360", 1024, 354, 112},
    {"720K", "720", 1024, 713, 112},
    {"1.2M", "1200", 512, 2371, 224},
    {"1.44M", "1440", 512, 2847, 224},
};

const std::string ProgramName = "INSTALL.COM";

// 32 KB, the largest cluster DOS gives a FAT16 drive (a partition of 1 to 2 GB): counted in it,
// SpaceNeeded never passes a drive that the unpacked product would then fill.
constexpr uint32_t DefaultClusterBytes = 32768;
const std::string DefaultArchiveName = "QXPACKS";

struct DiskFile {
    std::string source;
    std::string name;   // on the disk
    uintmax_t size;
};

struct Disk {
    std::vector<DiskFile> files;
    uint32_t clusters = 0;
};

struct Request {
    std::string program;
    std::string size;
    std::string out;
    std::string product;       // the copy mode's folder
    std::string archiveName;   // the archive mode's ArchiveName
    std::vector<std::string> archives;
    std::string pack;          // the pack mode's folder
    uint32_t clusterBytes = DefaultClusterBytes;
    Changes changes;
};

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

const Format& FormatNamed(const std::string& name) {
    for (const Format& format : Formats)
        if (Upper(name) == format.name) return format;
    throw UsageError("no disk size " + name + "; one of 360K, 720K, 1.2M, 1.44M");
}

Request ParseRequest(const std::vector<std::string>& arguments) {
    Request r;
    std::vector<std::string> settings;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        auto value = [&]() -> std::string {
            if (i + 1 == arguments.size()) throw UsageError(a + " needs a value");
            return arguments[++i];
        };
        if (a == "--size") r.size = value();
        else if (a == "--out") r.out = value();
        else if (a == "--product") r.product = value();
        else if (a == "--archive") r.archiveName = Upper(value());
        else if (a == "--program") r.archives.push_back(value());
        else if (a == "--pack") r.pack = value();
        else if (a == "--cluster") r.clusterBytes = uint32_t(std::stoul(value()));
        else if (a.rfind("--", 0) == 0) throw UsageError("no option " + a);
        else if (r.program.empty()) r.program = a;
        else settings.push_back(a);
    }
    if (r.program.empty() || r.size.empty() || r.out.empty()) throw UsageError("disks needs INSTALL.COM, --size and --out");
    if (!r.pack.empty()) {
        if (!r.product.empty() || !r.archives.empty()) throw UsageError("--pack makes the archive programs itself: no --product, no --program");
        if (r.archiveName.empty()) r.archiveName = DefaultArchiveName;
        if (r.archiveName.find('.') != std::string::npos) throw UsageError("--pack writes NAME.EXE or NAME1.EXE, ...: give --archive NAME without an extension");
    } else {
        if (r.product.empty() == r.archiveName.empty()) throw UsageError("disks needs either --product, --archive or --pack");
        if (r.archiveName.empty() != r.archives.empty()) throw UsageError("--archive needs one --program for each disk, and --program needs --archive");
    }
    if (r.clusterBytes < 512 || r.clusterBytes > 65536 || (r.clusterBytes & (r.clusterBytes - 1)) != 0)
        throw Refusal("a cluster of " + std::to_string(r.clusterBytes) + " bytes: FAT clusters are a power of two from 512 to 65536 bytes");
    r.changes = ParseChanges(settings);
    for (const auto& change : r.changes)
        if (change.first == DiskCount || change.first == ArchiveName)
            throw UsageError(std::string(FieldNames[change.first]) + " follows from the disks and cannot be given");
    return r;
}

uint32_t ClustersOf(uintmax_t size, const Format& format) { return uint32_t((size + format.clusterBytes - 1) / format.clusterBytes); }

bool Add(Disk& disk, const DiskFile& file, const Format& format) {
    uint32_t clusters = ClustersOf(file.size, format);
    if (disk.clusters + clusters > format.clusters || disk.files.size() >= format.rootEntries) return false;
    disk.files.push_back(file);
    disk.clusters += clusters;
    return true;
}

std::string Capacity(const Format& format) {
    return std::string("a ") + format.name + " disk holds " + std::to_string(uintmax_t(format.clusters) * format.clusterBytes) + " bytes";
}

void RefuseAll(const std::string& what, const std::vector<std::string>& problems) {
    if (problems.empty()) return;
    std::string all = what;
    for (const std::string& p : problems) all += "\n  " + p;
    throw Refusal(all);
}

// Places each file on the first disk with room, in name order; disk 1 starts with the installer.
std::vector<Disk> Spread(const DiskFile& program, const std::vector<DiskFile>& files, const Format& format) {
    std::vector<Disk> disks(1);
    Add(disks[0], program, format);
    std::vector<std::string> problems;
    for (const DiskFile& file : files) {
        if (std::any_of(disks.begin(), disks.end(), [&](Disk& d) { return Add(d, file, format); })) continue;
        disks.emplace_back();
        if (!Add(disks.back(), file, format)) {
            disks.pop_back();
            problems.push_back(file.source + " (" + std::to_string(file.size) + " bytes) is larger than one disk: " + Capacity(format));
        }
    }
    RefuseAll("the product does not fit " + std::string(format.name) + " disks:", problems);
    return disks;
}

// Archive n goes on disk n, the first beside the installer.
std::vector<Disk> OnePerDisk(const DiskFile& program, const std::vector<DiskFile>& archives, const Format& format) {
    std::vector<Disk> disks(archives.size());
    Add(disks[0], program, format);
    std::vector<std::string> problems;
    for (size_t i = 0; i < archives.size(); ++i)
        if (!Add(disks[i], archives[i], format))
            problems.push_back(archives[i].source + " (" + std::to_string(archives[i].size) + " bytes) does not fit disk " + std::to_string(i + 1) +
                               (i == 0 ? " beside " + ProgramName : "") + ": " + Capacity(format));
    RefuseAll("the archives do not fit " + std::string(format.name) + " disks:", problems);
    return disks;
}

std::vector<DiskFile> ProductFiles(const std::string& folder) {
    std::vector<DiskFile> files;
    std::vector<std::string> problems;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) throw Refusal(folder + ": " + error.message());
    for (const fs::directory_entry& entry : entries) {
        std::string source = entry.path().string(), name = Upper(entry.path().filename().string());
        if (!entry.is_regular_file()) problems.push_back(source + " is not a file: the copy mode copies only the files of each disk's root");
        else if (!IsDosName(name)) problems.push_back(source + " has no DOS name (up to 8 characters, then a dot and up to 3)");
        else if (name == ProgramName) problems.push_back(source + " would take the place of the installer on disk 1");
        else files.push_back({source, name, entry.file_size()});
    }
    std::sort(files.begin(), files.end(), [](const DiskFile& a, const DiskFile& b) { return a.name < b.name; });
    for (size_t i = 1; i < files.size(); ++i)
        if (files[i].name == files[i - 1].name) problems.push_back(files[i - 1].source + " and " + files[i].source + " are the same DOS name");
    if (files.empty() && problems.empty()) problems.push_back(folder + " holds no files");
    RefuseAll("the product cannot go on DOS disks:", problems);
    return files;
}

// The archive for disk n carries the name the installation run will give the command interpreter.
std::vector<DiskFile> ArchiveFiles(const Request& r) {
    std::vector<DiskFile> files;
    bool numbered = r.archives.size() > 1;
    for (size_t i = 0; i < r.archives.size(); ++i) {
        std::error_code error;
        uintmax_t size = fs::file_size(r.archives[i], error);
        if (error || !fs::is_regular_file(r.archives[i])) throw Refusal(r.archives[i] + ": not a readable file");
        std::string extension = Upper(fs::path(r.archives[i]).extension().string());
        std::string name = r.archiveName + (numbered ? std::to_string(i + 1) : "");
        if (r.archiveName.find('.') == std::string::npos) {
            if (extension != ".EXE" && extension != ".COM" && extension != ".BAT")
                throw Refusal(r.archives[i] + ": an archive program must end in .EXE, .COM or .BAT for the command interpreter to run it");
            name += extension;
        }
        files.push_back({r.archives[i], name, size});
    }
    return files;
}

void Run(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child;
    int status = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw Refusal(command[0] + " cannot be started: is mtools installed?");
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string& a : command) line += (line.empty() ? "" : " ") + a;
        throw Refusal("failed: " + line);
    }
}

// A folder the run works in, removed with what it holds however the run ends.
struct Scratch {
    std::string path;
    explicit Scratch(const std::string& inside) {
        std::string pattern = inside + "/.qxconf-XXXXXX";
        if (!mkdtemp(pattern.data())) throw Refusal(inside + ": no work folder can be made there");
        path = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The pack mode: one extractor archive per disk, each filling what its disk has left, written
// into `folder` for mcopy; `space` becomes what the unpacked product takes on the target drive.
std::vector<Disk> Packed(const Request& r, const Format& format, const DiskFile& program, const std::string& folder, uintmax_t& space) {
    uintmax_t disk = uintmax_t(format.clusters) * format.clusterBytes;
    ArchiveDisks packed = PackForDisks(r.pack, r.archiveName, {disk - ClustersOf(program.size, format) * format.clusterBytes, disk});
    std::vector<DiskFile> files;
    for (size_t i = 0; i < packed.names.size(); ++i) {
        std::string path = folder + "/" + packed.names[i];
        std::ofstream(path, std::ios::binary) << packed.product.archives[i];
        files.push_back({path, packed.names[i], packed.product.archives[i].size()});
    }
    space = ClusteredBytes(packed.product.folders, r.clusterBytes);
    return OnePerDisk(program, files, format);
}

void PrepareOut(const std::string& out) {
    std::error_code error;
    fs::create_directories(out, error);
    if (error) throw Refusal(out + ": " + error.message());
    if (!fs::is_empty(out, error) || error) throw Refusal(out + ": not an empty folder; the images go into a new or empty one");
}

void WriteImages(const Request& r, const Format& format, const std::vector<Disk>& disks) {
    setenv("MTOOLS_NO_VFAT", "1", 1);   // short names only, as DOS 3 knows them
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    for (size_t i = 0; i < disks.size(); ++i) {
        std::string image = r.out + "/DISK" + std::to_string(i + 1) + ".IMG";
        Run({"mformat", "-i", image, "-C", "-f", format.mformatSize, "::"});
        for (const DiskFile& file : disks[i].files) Run({"mcopy", "-i", image, file.source, "::/" + file.name});
        std::cout << image << ":";
        for (const DiskFile& file : disks[i].files) std::cout << " " << file.name;
        std::cout << " (" << uintmax_t(format.clusters - disks[i].clusters) * format.clusterBytes << " bytes free)\n";
    }
}

}  // namespace

void Disks(const std::vector<std::string>& arguments) {
    Request r = ParseRequest(arguments);
    const Format& format = FormatNamed(r.size);
    ProgramFile file = LoadProgram(r.program);
    bool copyMode = !r.product.empty(), packMode = !r.pack.empty();
    DiskFile program{"", ProgramName, file.bytes.size()};
    Scratch packing(fs::temp_directory_path().string());   // the pack mode's archives, until the images hold them
    std::vector<DiskFile> files;
    std::vector<Disk> disks;
    uintmax_t space = 0;   // what the installation writes, where the mode knows it
    if (packMode) {
        disks = Packed(r, format, program, packing.path, space);
    } else {
        files = copyMode ? ProductFiles(r.product) : ArchiveFiles(r);
        disks = copyMode ? Spread(program, files, format) : OnePerDisk(program, files, format);
    }

    // The copy brings every file of disk 1 over, the installer included.
    if (copyMode) {
        space = file.bytes.size();
        for (const DiskFile& f : files) space += f.size;
    }
    bool spaceKnown = copyMode || packMode;
    bool spaceGiven = std::any_of(r.changes.begin(), r.changes.end(), [](const auto& c) { return c.first == SpaceNeeded; });
    Changes changes = r.changes;
    changes.emplace_back(DiskCount, std::to_string(disks.size()));
    changes.emplace_back(ArchiveName, r.archiveName);
    if (spaceKnown && !spaceGiven) changes.emplace_back(SpaceNeeded, std::to_string(space));
    ApplyChanges(file, changes);
    Values values = ReadConfiguration(file).values;
    if (spaceKnown && spaceGiven && std::stoll(values[SpaceNeeded]) < (long long)space)
        throw Refusal("SpaceNeeded \"" + values[SpaceNeeded] + "\": less than the " + std::to_string(space) +
                      " bytes " + (copyMode ? "the copy brings over (" + ProgramName + " included)"
                                                            : "the unpacked product takes, in clusters of " + std::to_string(r.clusterBytes) + " bytes"));

    PrepareOut(r.out);
    Scratch scratch(r.out);
    std::string configured = scratch.path + "/" + ProgramName;
    std::ofstream(configured, std::ios::binary) << file.bytes;
    disks[0].files[0].source = configured;
    try {
        WriteImages(r, format, disks);
    } catch (...) {
        for (size_t i = 0; i < disks.size(); ++i) fs::remove(r.out + "/DISK" + std::to_string(i + 1) + ".IMG");
        throw;
    }
    std::cout << ProgramName << " on disk 1: DiskCount=" << values[DiskCount] << " ArchiveName=" << values[ArchiveName]
              << " SpaceNeeded=" << values[SpaceNeeded] << "\n";
    if (copyMode) std::cout << "the copy mode copies every file of disk 1, " << ProgramName << " too, into the target directory\n";
}
