// build.cpp: the build command: the whole release from one release file: the configured
// INSTALL.COM, the images and the files for the end user, in the release's output folder.
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <iostream>

#include "tools/qxconf/release/release.h"
#include "tools/qxconf/support/output_folder.h"

namespace {

struct BuildRequest {
    std::string file;
    std::string program;   // given on the command line, in place of the file's
    std::string out;
    bool force = false;
};

Outcome Build(const BuildRequest& b) {
    ReleaseRequest release = ReadRelease(b.file);
    DisksRequest& r = release.disks;
    if (!b.program.empty()) r.program = b.program, r.origins.erase("program"), r.lines.erase("program");
    if (!b.out.empty()) r.out = b.out, r.origins.erase("out"), r.lines.erase("out");
    // Everything that shows before packing is refused at once, before anything is packed or written.
    RefuseProblems(b.file, ReleaseProblems(release, b.force));
    Release made;
    WriteOutputFolder(r.out, b.force, [&](const std::string& folder) {
        try {
            made = MakeDisks(r, folder);
        } catch (const Refusal& refusal) {
            throw LocatedRefusal(b.file, refusal);
        }
        std::string program = folder + "/INSTALL.COM";
        std::ofstream(program, std::ios::binary) << made.program;
        struct timespec times[2] = {{made.date, 0}, {made.date, 0}};
        utimensat(AT_FDCWD, program.c_str(), times, 0);
        made.data["end_user"] = WriteTryOutFiles(folder, r.out, made.data);
        return MarkerOf(made, "build");
    });
    made.data["release"] = b.file;
    made.data["program"] = r.out + "/INSTALL.COM";
    return {made.data};
}

void PrintBuild(const Json& data) {
    PrintDisks(data);
    std::cout << data["program"].get<std::string>() << ": the configured INSTALL.COM, as on disk 1\n";
    for (const Json& path : data["end_user"]) std::cout << path.get<std::string>() << ": how the end user installs the images\n";
}

std::function<Outcome()> Define(CLI::App& command) {
    auto b = std::make_shared<BuildRequest>();
    command.add_option("RELEASE-FILE", b->file, "the release file (TOML); its relative paths start from its folder")->required();
    command.add_option("--program", b->program, "the built INSTALL.COM, in place of the file's program");
    command.add_option("--out", b->out, "the output folder, in place of the file's out");
    command.add_flag("--force", b->force, "replaces the output folder when an earlier build wrote it (it holds .qxconf)");
    return [b] { return Build(*b); };
}

}  // namespace

const Command BuildCommand = {"build",
                              "builds a release from its release file: the images as disks makes them, the configured "
                              "INSTALL.COM, and README.TXT and dosbox.conf for the end user, all in the file's output folder",
                              Define, PrintBuild};
