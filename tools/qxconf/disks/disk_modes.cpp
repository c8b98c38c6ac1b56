// disk_modes.cpp: how each mode plans the product onto disks: the copy mode spreads the product
// folder's files, the archive mode puts one archive program on each disk, the pack mode packs the
// product folder into one of our own archives per disk. A new mode is one more planner and one
// more row of the table at the end.
#include <algorithm>
#include <filesystem>

#include "rules/archive_name.h"
#include "tools/qxconf/disks/archive_space.h"
#include "tools/qxconf/disks/disks.h"
#include "tools/qxconf/disks/exclude.h"
#include "tools/qxconf/disks/pack.h"
#include "tools/qxconf/support/interrupt.h"
#include "tools/qxconf/support/progress.h"

namespace {

namespace fs = std::filesystem;

const std::string ProgramName = "INSTALL.COM";
const std::string DefaultPackName = "QXPACKS";   // the delivered configuration's ArchiveName

uint32_t ClustersOf(uintmax_t size, const Format& format) { return uint32_t((size + format.clusterBytes - 1) / format.clusterBytes); }

std::string Capacity(const Format& format) {
    return std::string("a ") + format.name + " disk holds " + std::to_string(uintmax_t(format.clusters) * format.clusterBytes) + " bytes";
}

std::vector<DiskFile> ProductFiles(const DisksRequest& r) {
    const std::string& folder = r.product;
    std::vector<DiskFile> files;
    std::vector<std::string> problems;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) throw Refusal(r.Where("product") + folder + ": " + error.message());
    for (const fs::directory_entry& entry : entries) {
        if (Excluded(entry.path().filename().string(), r.exclude)) continue;
        std::string source = entry.path().string(), name = Upper(entry.path().filename().string());
        std::string nameProblem = DosNameProblem(entry.path().filename().string()), outside = LinkOutside(source, folder);
        if (!outside.empty()) problems.push_back(outside);
        else if (entry.is_directory())
            problems.push_back(source + " is a folder: the copy mode copies only the files of each disk's root; the pack mode (pack in [disks], "
                               "disks --pack) takes the product with its subfolders");
        else if (!entry.is_regular_file()) problems.push_back(source + " is not a file: the copy mode copies only the files of each disk's root");
        else if (!nameProblem.empty()) problems.push_back(source + " " + nameProblem);
        else if (name == ProgramName) problems.push_back(source + " would take the place of the installer on disk 1");
        else files.push_back({source, name, entry.file_size()});
    }
    std::sort(files.begin(), files.end(), [](const DiskFile& a, const DiskFile& b) { return a.name < b.name; });
    for (size_t i = 1; i < files.size(); ++i)
        if (files[i].name == files[i - 1].name) problems.push_back(files[i - 1].source + " and " + files[i].source + " are the same DOS name");
    if (files.empty() && problems.empty()) problems.push_back(folder + " holds no files");
    std::sort(problems.begin(), problems.end());   // in name order, whatever order the folder lists
    RefuseAll(r.Where("product"), problems);
    return files;
}

// Places each file on the first disk with room, the largest first (first-fit decreasing), names in
// order among files that take as many clusters. Which disk holds a
// file does not matter to the installation: it copies every file of every disk into the target
// directory, the installer included, and looks for each afterwards.
DiskPlan Spread(const DisksRequest& r, const Format& format, const DiskFile& program) {
    std::vector<DiskFile> files = ProductFiles(r);
    std::vector<DiskFile> largestFirst = files;
    std::stable_sort(largestFirst.begin(), largestFirst.end(), [&](const DiskFile& a, const DiskFile& b) {
        return ClustersOf(a.size, format) > ClustersOf(b.size, format);
    });
    DiskPlan plan;
    plan.disks.resize(1);
    Add(plan.disks[0], program, format);
    std::vector<std::string> problems;
    for (const DiskFile& file : largestFirst) {
        if (std::any_of(plan.disks.begin(), plan.disks.end(), [&](Disk& d) { return Add(d, file, format); })) continue;
        plan.disks.emplace_back();
        if (!Add(plan.disks.back(), file, format)) {
            plan.disks.pop_back();
            problems.push_back(file.source + " (" + std::to_string(file.size) + " bytes) is larger than one disk: " + Capacity(format));
        }
    }
    RefuseAll(r.Where("product"), problems);
    // On each disk in name order, as on the folder's listing, behind the installer on disk 1.
    for (Disk& disk : plan.disks)
        std::sort(disk.files.begin() + (&disk == &plan.disks[0]), disk.files.end(), [](const DiskFile& a, const DiskFile& b) { return a.name < b.name; });
    TargetFolder target;
    target.fileSizes.push_back(program.size);
    for (const DiskFile& file : files) target.fileSizes.push_back(file.size);
    plan.spaceKnown = true;
    plan.space = ClusteredBytes({target}, r.clusterBytes);
    plan.installsKnown = true;
    plan.installs.emplace_back(ProgramName, "");
    for (const DiskFile& file : files) plan.installs.emplace_back(file.name, file.source);
    return plan;
}

// The archive for disk n carries the name the installation run will give the command interpreter.
std::vector<DiskFile> ArchiveFiles(const DisksRequest& r) {
    std::vector<DiskFile> files;
    for (size_t i = 0; i < r.archives.size(); ++i) {
        std::error_code error;
        uintmax_t size = fs::file_size(r.archives[i], error);
        if (error || !fs::is_regular_file(r.archives[i])) throw Refusal(r.Where("programs") + r.archives[i] + ": not a readable file");
        std::string file = Upper(fs::path(r.archives[i]).filename().string());
        std::string name = DiskArchiveName(r.archiveName, i + 1, r.archives.size());
        if (r.archiveName.find('.') == std::string::npos) {
            uint8_t extension = ProgramExtensionOf(reinterpret_cast<const uint8_t*>(file.data()), uint16_t(std::min<size_t>(file.size(), UINT16_MAX)));
            if (extension == ProgramExtensionCount)
                throw Refusal(r.Where("programs") + r.archives[i] + ": an archive program must end in " + ProgramExtensionList() +
                              " for the command interpreter to run it");
            name += ProgramExtensions[extension];
        }
        files.push_back({r.archives[i], name, size});
    }
    return files;
}

// Archive n goes on disk n, the first beside the installer. The space the installation takes is
// known when every archive is a ZIP behind its program, as the extractor reads them.
DiskPlan OnePerDisk(const DisksRequest& r, const Format& format, const DiskFile& program) {
    if (r.archives.empty()) throw UsageError(r.Where("archive") + "the archive mode needs one program for each disk");
    std::vector<DiskFile> archives = ArchiveFiles(r);
    DiskPlan plan;
    plan.archiveName = r.archiveName;
    plan.disks.resize(archives.size());
    Add(plan.disks[0], program, format);
    std::vector<std::string> problems;
    for (size_t i = 0; i < archives.size(); ++i)
        if (!Add(plan.disks[i], archives[i], format))
            problems.push_back(archives[i].source + " (" + std::to_string(archives[i].size) + " bytes) does not fit disk " + std::to_string(i + 1) +
                               (i == 0 ? " beside " + ProgramName : "") + ": " + Capacity(format));
    RefuseAll(r.Where("programs"), problems);
    std::vector<TargetFolder> folders;
    plan.spaceKnown = ArchiveFolders(r.archives, folders);
    plan.space = plan.spaceKnown ? ExtractionBytes(folders, r.clusterBytes, archives.size()) : 0;
    return plan;
}

// Each disk gets the extractor with a ZIP that fills what the disk has left (disk 1 beside the
// installer), named as the installation run calls it: NAME1.EXE, NAME2.EXE, ..., NAME.EXE alone.
DiskPlan Pack(const DisksRequest& r, const Format& format, const DiskFile& program) {
    std::string name = r.archiveName.empty() ? DefaultPackName : r.archiveName;
    if (name.find('.') != std::string::npos)
        throw Refusal(r.Where("archive") + "archive \"" + name + "\": the pack mode writes NAME.EXE or NAME1.EXE, NAME2.EXE, ...; give the name without an extension");
    // Before the packing: the name of one disk's archive; a numbered one is judged once the disks are known.
    std::string nameProblem = DosNameProblem(name + ".EXE");
    if (!nameProblem.empty()) throw Refusal(r.Where("archive") + "archive \"" + name + "\": as " + name + ".EXE " + nameProblem);
    uintmax_t disk = uintmax_t(format.clusters) * format.clusterBytes;
    std::string extractor(reinterpret_cast<const char*>(ExtractorProgram), ExtractorProgramSize);
    PackedProduct packed;
    try {
        packed = PackProduct(r.pack, extractor, {disk - ClustersOf(program.size, format) * format.clusterBytes, disk},
                             [](const PackStep& step) {
                                 StopIfInterrupted();
                                 TellPacking(step);
                             },
                             r.exclude);
    } catch (const Refusal& refusal) {
        std::vector<std::string> each;   // each at the release file's line that named the folder
        for (const Problem& problem : refusal.problems) each.push_back(problem.message);
        RefuseAll(r.Where("pack"), each);
    }
    DiskPlan plan;
    plan.archiveName = name;
    plan.disks.resize(packed.archives.size());
    Add(plan.disks[0], program, format);
    for (size_t i = 0; i < packed.archives.size(); ++i) {
        DiskFile archive{"", DiskArchiveName(name, i + 1, packed.archives.size()) + ".EXE", packed.archives[i].size(),
                         packed.archives[i], packed.newest};
        if (!Add(plan.disks[i], archive, format)) throw Refusal("disk " + std::to_string(i + 1) + " has no room for " + archive.name);
    }
    plan.spaceKnown = true;
    plan.space = ExtractionBytes(packed.folders, r.clusterBytes, packed.archives.size());
    plan.installsKnown = true;
    plan.installs = packed.files;
    return plan;
}

struct Planner {
    DiskMode mode;
    const char* name;
    DiskPlan (*plan)(const DisksRequest& r, const Format& format, const DiskFile& program);
};

const Planner Planners[] = {
    {DiskMode::Copy, "copy", Spread},
    {DiskMode::Archive, "archive", OnePerDisk},
    {DiskMode::Pack, "pack", Pack},
};

const Planner& PlannerOf(DiskMode mode) {
    for (const Planner& planner : Planners)
        if (planner.mode == mode) return planner;
    throw UsageError("disks needs a mode: a product folder (copy), an archive name with its programs, or a folder to pack");
}

}  // namespace

bool Add(Disk& disk, const DiskFile& file, const Format& format) {
    uint32_t clusters = ClustersOf(file.size, format);
    // Every disk carries a volume label, and the label takes a root entry of its own.
    if (disk.clusters + clusters > format.clusters || disk.files.size() + 1 >= format.rootEntries) return false;
    disk.files.push_back(file);
    disk.clusters += clusters;
    return true;
}

DiskPlan PlanDisks(const DisksRequest& r, const Format& format, const DiskFile& program) {
    const Planner& planner = PlannerOf(r.mode);
    DiskPlan plan = planner.plan(r, format, program);
    plan.mode = planner.name;
    return plan;
}
