// check.cpp: the check command: only what the installation run would refuse or misread in the
// values of INSTALL.COM (or of the INSTALL.COM on an image); exit 0 when nothing, 1 otherwise.
#include <filesystem>
#include <iostream>

#include "rules/archive_name.h"
#include "tools/qxconf/disks/exclude.h"
#include "tools/qxconf/release/release.h"
#include "tools/qxconf/release/release_images.h"
#include "tools/qxconf/support/progress.h"

namespace {

struct CheckRequest {
    std::string program;
    bool force = false;   // a release's output folder that a build wrote, as build --force takes it
};

bool IsReleaseFile(const std::string& path) {
    return path.size() > 5 && Upper(path.substr(path.size() - 5)) == ".TOML";
}

// A batch file's end is the interpreter's: the installation reads the exit code the interpreter
// hands back, which is the batch's last command's or, from some (DOSBox's), always 0.
const char BatchNote[] =
    "a batch archive is only as sure as its last command's exit code, and only where the command interpreter hands "
    "that back (DOSBox's gives 0); otherwise the installation knows only that something arrived: ";

bool IsBatch(const std::string& name) {
    std::string upper = Upper(name);
    return ProgramExtensionOf(reinterpret_cast<const uint8_t*>(upper.data()), uint16_t(std::min<size_t>(upper.size(), UINT16_MAX))) == BatchExtension;
}

// The dry run of build: every problem before packing, then, when there is none, the plan itself
// (the pack mode packs, in memory) with the checks that need the disk count.
Outcome CheckRelease(const std::string& file, bool force) {
    ReleaseRequest release = ReadRelease(file);
    std::vector<ReleaseProblem> problems = ReleaseProblems(release, force);
    Json data = {{"file", file}, {"release", true}};
    const DisksRequest& r = release.disks;
    if (r.mode == DiskMode::Copy || r.mode == DiskMode::Pack) {
        bool pack = r.mode == DiskMode::Pack;
        std::vector<std::string> left = LeftOutByDefault(pack ? r.pack : r.product, pack, r.exclude);
        std::string listed;
        for (const std::string& path : left) listed += (listed.empty() ? "" : ", ") + path;
        if (!left.empty()) data["left_out_by_default"] = {{"paths", left}, {"text", r.Where(pack ? "pack" : "product") + "left out by default (" + DefaultExclude + "): " + listed}};
    }
    if (r.mode == DiskMode::Archive) {
        std::vector<std::string> batches;
        for (const std::string& program : r.archives)
            if (IsBatch(r.archiveName.find('.') == std::string::npos ? program : r.archiveName)) batches.push_back(program);
        std::string listed;
        for (const std::string& path : batches) listed += (listed.empty() ? "" : ", ") + path;
        if (!batches.empty()) data["batch_archives"] = {{"paths", batches}, {"text", r.Where("programs") + BatchNote + listed}};
    }
    std::vector<Problem> located;
    for (const ReleaseProblem& problem : problems) located.push_back(Located(file, problem));
    if (problems.empty()) try {
            PlannedRelease planned = PlanRelease(release.disks);
            data["disks"] = planned.plan.disks.size();
            data["size"] = planned.format->name;
            data["mode"] = planned.plan.mode;
        } catch (const Refusal& refusal) {
            located = LocatedRefusal(file, refusal).problems;
        }
    ClearProgress();
    data["problems"] = Listed(located);
    return {data, located.empty() ? 0 : 1};
}

Outcome Check(const CheckRequest& r) {
    if (IsReleaseFile(r.program)) return CheckRelease(r.program, r.force);
    if (r.force) throw UsageError("--force belongs to the check of a release file, whose output folder build --force may replace");
    Outcome shown = Shown(r.program);
    Json problems = shown.data["problems"];
    // Disk 1 of a release: the images beside it against the disks its INSTALL.COM asks for.
    std::filesystem::path given(r.program);
    if (Upper(given.filename().string()) == "DISK1.IMG") {
        int16_t disks = DisksOf(ReadConfiguration(LoadProgramOrImage(r.program)).values);
        std::string folder = given.parent_path().empty() ? "." : given.parent_path().string();
        for (const std::string& problem : ImageProblems(folder, disks))
            problems.push_back(Listed({{shown.data["file"], 0, "DiskCount " + std::to_string(disks) + ": " + problem}})[0]);
    }
    return {{{"file", shown.data["file"]}, {"problems", problems}}, shown.status || !problems.empty()};
}

// A problem as printed: FILE:LINE: message.
std::string Printed(const Json& problem) {
    std::string where = problem["file"].is_null() ? "" : problem["file"].get<std::string>();
    if (!problem["line"].is_null()) where += ":" + std::to_string(problem["line"].get<uint32_t>());
    return (where.empty() ? "" : where + ": ") + problem["message"].get<std::string>();
}

void PrintCheck(const Json& data) {
    std::string file = data["file"];
    for (const auto& problem : data["problems"]) std::cout << Printed(problem) << "\n";
    if (data.contains("release")) {
        for (const char* note : {"left_out_by_default", "batch_archives"})
            if (data.contains(note)) std::cout << data[note]["text"].get<std::string>() << "\n";
        if (data["problems"].empty())
            std::cout << file << ": the release builds: " << data["disks"] << " disk" << (data["disks"] == 1 ? "" : "s") << " of "
                      << data["size"].get<std::string>() << " in the " << data["mode"].get<std::string>() << " mode\n";
        return;
    }
    if (data["problems"].empty()) std::cout << file << ": every value is one the installation run takes as meant\n";
}

std::function<Outcome()> Define(CLI::App& command) {
    auto r = std::make_shared<CheckRequest>();
    command.add_option("INSTALL.COM", r->program,
                       "the program file, a floppy image with INSTALL.COM in its root, or a release file (.toml), "
                       "checked as build would take it, every problem at once, without writing anything")
        ->required();
    command.add_flag("--force", r->force, "a release file: checks it as build --force takes it, whose output folder an earlier build may hold");
    return [r] { return Check(*r); };
}

}  // namespace

const Command CheckCommand = {"check",
                              "prints only what the installation run would refuse or misread; exit 0 when nothing, 1 otherwise",
                              Define, PrintCheck};
