// release_check.cpp: every problem of a release found before any packing, each at the line of the
// release file it is about, in line order: what check prints as its dry run and build refuses on.
#include <algorithm>

#include "tools/qxconf/disks/pack.h"
#include "tools/qxconf/release/release.h"
#include "tools/qxconf/support/output_folder.h"

namespace {

// Gathers problems at the lines of the inputs they are about.
struct Gathered {
    const ReleaseRequest& release;
    std::vector<ReleaseProblem> problems;

    void At(const std::string& input, const std::string& reason) {
        const DisksRequest& r = release.disks;
        std::string where = r.Where(input);
        problems.push_back({r.Line(input), (where.empty() ? release.file + ": " : where) + reason});
    }
    // A refusal of the tool's own, each of whose problems names its line already (or no line).
    void Refused(const std::string& input, const Refusal& refusal) {
        const std::string& where = release.disks.Where(input);
        for (const Problem& problem : refusal.problems)
            if (!where.empty() && problem.message.rfind(where, 0) == 0) problems.push_back({release.disks.Line(input), problem.message});
            else At(input, problem.message);
    }
};

bool OnFloppyDrive(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' && (toupper(path[0]) == 'A' || toupper(path[0]) == 'B');
}

// The values as set checks them, with the program's own where the file gives none.
void CheckValues(Gathered& g, const ProgramFile& program) {
    const DisksRequest& r = g.release.disks;
    Changes changes;
    for (const auto& change : r.changes)
        if (change.first == DiskCount || change.first == ArchiveName)
            g.At(FieldNames[change.first], std::string(FieldNames[change.first]) + " follows from the disks and cannot be given");
        else changes.push_back(change);
    ProgramFile configured = program;
    try {
        ApplyChanges(configured, changes);
    } catch (const ValuesRefusal& refusal) {
        for (const auto& [field, problem] : refusal.byField) {
            auto hint = g.release.hints.find(field);
            g.At(FieldNames[field], problem + (hint == g.release.hints.end() ? "" : hint->second));
        }
    }
    std::string path = ReadConfiguration(program).values[DefaultPath];
    for (const auto& change : changes)
        if (change.first == DefaultPath) path = Upper(change.second);
    if (OnFloppyDrive(path))
        g.At(FieldNames[DefaultPath], "DefaultPath \"" + path + "\": a floppy drive, where the installation's own disk stands; give a hard disk's path such as C:\\GAME");
}

}  // namespace

std::vector<ReleaseProblem> ReleaseProblems(const ReleaseRequest& release, bool force) {
    const DisksRequest& r = release.disks;
    Gathered g{release, release.problems};
    ProgramFile program{};
    bool programRead = false;
    try {
        program = LoadProgram(r.program);
        programRead = true;
    } catch (const Refusal& refusal) {
        g.At("program", refusal.what());
    }
    if (r.out.empty()) g.At("out", "no out, neither in the file nor as --out");
    else if (std::string problem = OutputFolderProblem(r.out, force); !problem.empty()) g.At("out", problem);
    const Format* format = nullptr;
    if (!r.size.empty()) try {
            format = &FormatNamed(r.size, "");
        } catch (const Refusal& refusal) {
            g.At("size", refusal.what());
        }
    if (r.clusterBytes < 512 || r.clusterBytes > 65536 || (r.clusterBytes & (r.clusterBytes - 1)) != 0)
        g.At("cluster", "a cluster of " + std::to_string(r.clusterBytes) + " bytes: FAT clusters are a power of two from 512 to 65536 bytes");
    if (std::string problem = DosLabelProblem(r.label + "1"); !problem.empty()) g.At("label", "label \"" + r.label + "\": with the disk number behind it, " + Upper(r.label) + "1 " + problem);
    if (programRead) CheckValues(g, program);
    // The product's names and what fits: the copy and archive modes plan at once (the archive mode
    // once it has its programs, whose absence the file's own problems name); the pack mode walks
    // its folder, and packs only once everything else holds.
    const char* input = r.mode == DiskMode::Pack ? "pack" : r.mode == DiskMode::Archive ? "programs" : "product";
    try {
        if (r.mode == DiskMode::Pack) CheckPackable(r.pack, r.exclude);
        else if (format && programRead && r.mode != DiskMode::Unset && !(r.mode == DiskMode::Archive && r.archives.empty())) {
            InputProblem space = SpaceProblem(r, PlanDisks(r, *format, {"", "INSTALL.COM", program.bytes.size()}));
            if (!space.reason.empty()) g.At(space.input, space.reason);
        }
    } catch (const Refusal& refusal) {
        g.Refused(input, refusal);
    }
    std::stable_sort(g.problems.begin(), g.problems.end(), [](const ReleaseProblem& a, const ReleaseProblem& b) { return a.line < b.line; });
    return g.problems;
}

Problem Located(const std::string& file, const ReleaseProblem& problem) {
    const std::string& text = problem.text;
    if (text.rfind(file + ": ", 0) == 0) return {file, 0, text.substr(file.size() + 2)};
    // "FILE:LINE: reason", whatever line the problem was filed under.
    size_t digits = file.size() + 1, colon = text.find(": ", digits);
    if (text.rfind(file + ":", 0) != 0 || colon == std::string::npos || colon == digits ||
        text.find_first_not_of("0123456789", digits) != colon)
        return {"", 0, text};
    return {file, uint32_t(std::stoul(text.substr(digits, colon - digits))), text.substr(colon + 2)};
}

Refusal LocatedRefusal(const std::string& file, const Refusal& refusal) {
    std::vector<Problem> located;
    for (const Problem& problem : refusal.problems) located.push_back(problem.file.empty() ? Located(file, {0, problem.message}) : problem);
    return Refusal(refusal.what(), located);
}

void RefuseProblems(const std::string& file, const std::vector<ReleaseProblem>& problems) {
    if (problems.empty()) return;
    std::string all;
    std::vector<Problem> located;
    for (const ReleaseProblem& problem : problems) {
        all += (all.empty() ? "" : "\n") + problem.text;
        located.push_back(Located(file, problem));
    }
    throw Refusal(all, located);
}
