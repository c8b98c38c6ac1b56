// disks.cpp: the disks command: builds the floppy images of a release with mtools: INSTALL.COM,
// configured for the disks and the mode, on disk 1, and the product planned onto the disks by the
// mode. The given INSTALL.COM stays as it is.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/qxconf/disks/disks.h"
#include "tools/qxconf/release/installs.h"
#include "tools/qxconf/support/interrupt.h"
#include "tools/qxconf/support/output_folder.h"
#include "tools/qxconf/support/progress.h"

namespace {

namespace fs = std::filesystem;

const Format Formats[] = {
    {"360K", "360", 1024, 354, 112},
    {"720K", "720", 1024, 713, 112},
    {"1.2M", "1200", 512, 2371, 224},
    {"1.44M", "1440", 512, 2847, 224},
};

const std::string ProgramName = "INSTALL.COM";

void CheckRequest(const DisksRequest& r) {
    if (r.clusterBytes < 512 || r.clusterBytes > 65536 || (r.clusterBytes & (r.clusterBytes - 1)) != 0)
        throw Refusal(r.Where("cluster") + "a cluster of " + std::to_string(r.clusterBytes) +
                      " bytes: FAT clusters are a power of two from 512 to 65536 bytes");
    for (const auto& change : r.changes)
        if (change.first == DiskCount || change.first == ArchiveName)
            throw UsageError(r.Where(FieldNames[change.first]) + FieldNames[change.first] + " follows from the disks and cannot be given");
}

const std::string* GivenSpace(const DisksRequest& r) {
    auto given = std::find_if(r.changes.begin(), r.changes.end(), [](const auto& c) { return c.first == SpaceNeeded; });
    return given == r.changes.end() ? nullptr : &given->second;
}

// The values the plan sets; SpaceNeeded only where the mode knows it and the request leaves it.
Changes PlannedChanges(const DisksRequest& r, const DiskPlan& plan) {
    bool spaceGiven = GivenSpace(r) != nullptr;
    Changes changes = r.changes;
    changes.emplace_back(DiskCount, std::to_string(plan.disks.size()));
    changes.emplace_back(ArchiveName, plan.archiveName);
    if (plan.spaceKnown && plan.space > uintmax_t(INT32_MAX))
        throw Refusal(r.Where("product") + "the product takes " + std::to_string(plan.space) + " bytes on the target drive; SpaceNeeded holds at most 2147483647");
    if (plan.spaceKnown && !spaceGiven) changes.emplace_back(SpaceNeeded, std::to_string(plan.space));
    return changes;
}

// Field refusals name the release file's line where the value came from; ArchiveName comes from
// the archive's name.
void Configure(const DisksRequest& r, ProgramFile& file, const Changes& changes) {
    try {
        ApplyChanges(file, changes);
    } catch (const ValuesRefusal& refusal) {
        std::string all;
        std::vector<Problem> problems;
        for (const auto& [field, problem] : refusal.byField) {
            problems.push_back({"", 0, r.Where(field == ArchiveName ? "archive" : FieldNames[field]) + problem});
            all += (all.empty() ? "" : "\n") + problems.back().message;
        }
        throw Refusal(all, problems);
    }
}

// The files qxconf made itself go into the work folder, dated as asked, for mcopy to take.
void WriteMadeFiles(std::vector<Disk>& disks, const std::string& folder) {
    for (Disk& disk : disks)
        for (DiskFile& file : disk.files) {
            if (file.made.empty()) continue;
            StopIfInterrupted();
            file.source = folder + "/" + file.name;
            std::ofstream(file.source, std::ios::binary) << file.made;
            struct timespec times[2] = {{file.date, 0}, {file.date, 0}};
            utimensat(AT_FDCWD, file.source.c_str(), times, 0);
        }
}

time_t DateOf(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mtime : 0;
}

std::function<Outcome()> Define(CLI::App& command) {
    auto r = std::make_shared<DisksRequest>();
    auto settings = std::make_shared<std::vector<std::string>>();
    auto force = std::make_shared<bool>(false);
    command.add_option("INSTALL.COM", r->program, "the built program; a configured copy of it goes on disk 1")->required();
    command.add_option("NAME=VALUE", *settings, "further values, as set takes them");
    command.add_option("--size", r->size, "360K, 720K, 1.2M or 1.44M")->required();
    command.add_option("--out", r->out, "a new or empty folder for DISK1.IMG, DISK2.IMG, ...")->required();
    command.add_option("--label", r->label, "the volume label, each disk's number behind it (default DISK)");
    command.add_flag("--force", *force, "replaces the output folder when an earlier run wrote it (it holds .qxconf)");
    command.add_option("--cluster", r->clusterBytes, "the target drive's cluster in bytes, for SpaceNeeded (default 32768)");
    auto* product = command.add_option("--product", r->product, "copy mode: the folder whose files go onto the disks");
    auto* archive = command.add_option("--archive", r->archiveName, "archive and pack mode: the ArchiveName, NAME1, NAME2, ... on the disks");
    auto* pack = command.add_option("--pack", r->pack, "pack mode: the folder packed, subfolders and all, into our own archives (NAME defaults to QXPACKS)");
    auto* programs = command.add_option("--program", r->archives, "archive mode: the archive program of each disk, in order (FILE... or --program for each)")
        ->needs(archive)
        ->excludes(pack);
    command.add_option("--exclude", r->exclude, "copy and pack mode: a pattern of the paths below the folder to leave out (fnmatch(3); .git* always)")
        ->excludes(programs)
        ->allow_extra_args(false);
    product->excludes(archive);
    product->excludes(pack);
    return [r, settings, force, product, archive, pack] {
        r->mode = pack->count() ? DiskMode::Pack : product->count() ? DiskMode::Copy : archive->count() ? DiskMode::Archive : DiskMode::Unset;
        r->archiveName = Upper(r->archiveName);
        // --program takes the words behind it; a NAME=VALUE among them is a value, no program.
        auto value = std::stable_partition(r->archives.begin(), r->archives.end(), [](const std::string& word) {
            Field field;
            return word.find('=') == std::string::npos || !FieldNamed(word.substr(0, word.find('=')), field);
        });
        settings->insert(settings->begin(), value, r->archives.end());
        r->archives.erase(value, r->archives.end());
        r->changes = ParseChanges(*settings);
        Release release;
        WriteOutputFolder(r->out, *force, [&](const std::string& folder) {
            release = MakeDisks(*r, folder);
            return MarkerOf(release, "disks");
        });
        return Outcome{release.data};
    };
}

}  // namespace

std::string DisksRequest::Where(const std::string& input) const {
    auto found = origins.find(input);
    return found == origins.end() ? "" : found->second;
}

uint32_t DisksRequest::Line(const std::string& input) const {
    auto found = lines.find(input);
    return found == lines.end() ? 0 : found->second;
}

const Format& FormatNamed(const std::string& name, const std::string& where) {
    for (const Format& format : Formats)
        if (Upper(name) == format.name) return format;
    throw Refusal(where + "no disk size " + name + "; one of 360K, 720K, 1.2M, 1.44M");
}

PlannedRelease PlanRelease(const DisksRequest& r) {
    CheckRequest(r);
    const Format& format = FormatNamed(r.size, r.Where("size"));
    ProgramFile file = LoadProgram(r.program);
    DiskPlan plan = PlanDisks(r, format, {"", ProgramName, file.bytes.size()});
    VolumeLabel(r.label, plan.disks.size(), r.Where("label"));
    Configure(r, file, PlannedChanges(r, plan));
    if (InputProblem problem = SpaceProblem(r, plan); !problem.reason.empty()) throw Refusal(r.Where(problem.input) + problem.reason);
    return {&format, file, plan, ReadConfiguration(file).values};
}

Release MakeDisks(const DisksRequest& r, const std::string& folder) {
    PlannedRelease planned = PlanRelease(r);
    const Format& format = *planned.format;
    ProgramFile& file = planned.file;
    DiskPlan& plan = planned.plan;
    Values& values = planned.values;
    WorkFolder scratch(folder);
    WriteMadeFiles(plan.disks, scratch.path);
    std::string configured = scratch.path + "/" + ProgramName;
    time_t date = ReleaseDate(plan.disks, DateOf(r.program));
    std::ofstream(configured, std::ios::binary) << file.bytes;
    struct timespec times[2] = {{date, 0}, {date, 0}};
    utimensat(AT_FDCWD, configured.c_str(), times, 0);
    plan.disks[0].files[0].source = configured;
    ClampDates(plan.disks, scratch.path);
    Json made = {{"out", r.out}, {"size", format.name}, {"mode", plan.mode},
                 {"values", {{"DiskCount", values[DiskCount]}, {"ArchiveName", values[ArchiveName]}, {"SpaceNeeded", values[SpaceNeeded]}}},
                 {"cluster", r.clusterBytes}, {"images", Json::array()}};
    WriteImages(folder, r.out, format, r.label, date, plan.disks, made);
    TellDone(std::to_string(plan.disks.size()) + (plan.disks.size() == 1 ? " disk " : " disks ") +
             (std::string(plan.mode) == "pack" ? "packed and written" : "written"));
    for (auto& install : plan.installs)
        if (install.second.empty()) install.second = configured;
    return {made, file.bytes, date, plan.installsKnown ? InstallsOf(plan.installs) : Json()};
}

InputProblem SpaceProblem(const DisksRequest& r, const DiskPlan& plan) {
    const std::string* given = GivenSpace(r);
    if (!given && !plan.spaceKnown)
        return {"programs", "the archives hold no ZIP that qxconf can read, so the space they unpack to is unknown: "
                            "give it as SpaceNeeded in [values] of the release file (SpaceNeeded=BYTES for disks)"};
    if (!given || !plan.spaceKnown || given->empty() || given->find_first_not_of("0123456789") != std::string::npos || given->size() > 12)
        return {};   // a number set refuses is refused as set refuses it
    if (std::stoull(*given) >= plan.space) return {};
    return {FieldNames[SpaceNeeded], "SpaceNeeded \"" + *given + "\": less than the " + std::to_string(plan.space) +
           " bytes the installation takes on the target drive (" + (std::string(plan.mode) == "copy" ? ProgramName + " included, " : "") +
           "in clusters of " + std::to_string(r.clusterBytes) + " bytes)"};
}

std::string MarkerOf(const Release& made, const std::string& command) {
    return Dumped({{"written_by", "qxconf " + command + ", whose --force may replace this folder whole"}, {"installs", made.installs}}) + "\n";
}

void PrintDisks(const Json& data) {
    for (const Json& image : data["images"]) {
        std::cout << image["image"].get<std::string>() << " (" << image["label"].get<std::string>() << ", serial "
                  << image["serial"].get<std::string>() << "):";
        for (const Json& name : image["files"]) std::cout << " " << name.get<std::string>();
        std::cout << " (" << image["free"] << " bytes free)\n";
    }
    const Json& values = data["values"];
    std::cout << ProgramName << " on disk 1: DiskCount=" << values["DiskCount"].get<std::string>() << " ArchiveName="
              << values["ArchiveName"].get<std::string>() << " SpaceNeeded=" << values["SpaceNeeded"].get<std::string>() << "\n";
    if (data["mode"] == "copy") std::cout << "the copy mode copies every file of disk 1, " << ProgramName << " too, into the target directory\n";
}

const Command DisksCommand = {"disks",
                              "builds FOLDER/DISK1.IMG, DISK2.IMG, ... with mtools: a configured copy of INSTALL.COM on disk 1 and "
                              "the product, as the product folder's files spread over the disks (copy mode; SpaceNeeded becomes "
                              "the space they take unless given), as one archive program per disk (archive mode) or as the product "
                              "folder packed into archive programs of the extractor, one per disk (pack mode)",
                              Define, PrintDisks};
