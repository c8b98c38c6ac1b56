// dos_calls.cpp: counts the DOS calls of a delivered installation and of a setup run on the
// simulated PC, for tools/figures.sh. Usage: dos_calls INSTALL.COM
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <unistd.h>

#include "installer/installer.h"
#include "platform/sim/services.h"
#include "tools/host/whole_file.h"
#include "platform/sim/sim.h"

namespace {

namespace fs = std::filesystem;

void Type(const std::string& keys) {
    for (unsigned char c : keys) sim::NextRun().keys.push_back(uint16_t((c == '\r' ? 0x1C00 : 0) | c));
}

// Starts the program on a machine with drives A: and C: in fresh folders under `root`; returns the
// DOS calls of the run, or -1 when it did not end by itself or did not do its work.
long Count(const fs::path& root, const std::string& program, const std::string& keys, char current,
           bool (*worked)(const fs::path& root, const std::string& program)) {
    fs::remove_all(root);
    for (const char* drive : {"a", "c"}) fs::create_directories(root / drive);
    std::ofstream(root / "a" / "INSTALL.COM", std::ios::binary) << program;
    std::ofstream(root / "a" / "QXPACKS.EXE") << "archive";   // the installer looks for it on the disk
    std::ofstream(root / "c" / "INSTALL.COM", std::ios::binary) << program;
    std::ofstream(root / "c" / "COMMAND.COM") << "interpreter";   // what COMSPEC names
    sim::Setup setup;
    setup.drives['A'] = {(root / "a").string()};
    setup.drives['C'] = {(root / "c").string()};
    setup.currentDrive = current;
    setup.programPath = std::string(1, current) + ":\\INSTALL.COM";   // started from the current drive
    setup.programs["A:\\QXPACKS.EXE"] = [](const std::string&) {
        std::ofstream(sim::HostPath("QX.DAT")) << "product";
    };
    sim::NextRun() = std::move(setup);
    Type(keys);
    if (!sim::StartProgram() || !sim::Machine().ended || !worked(root, program)) return -1;
    return long(sim::Machine().dosCalls);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dos_calls INSTALL.COM\n");
        return 2;
    }
    std::string program = ReadWholeFile(argv[1]);
    if (program.empty()) {
        std::fprintf(stderr, "dos_calls: cannot read %s\n", argv[1]);
        return 2;
    }
    fs::path root = fs::temp_directory_path() / ("dos_calls." + std::to_string(::getpid()));
    long install = Count(root, program, "\ry", 'A', [](const fs::path& at, const std::string&) {
        return fs::exists(at / "c" / "QX" / "QX.DAT");
    });
    long setup = Count(root, program, std::string(5, '\b') + "SETUP\rDone.\rd:\\apps\r2\rn\r\rdata\r800000\r23\r78\r",
                       'C', [](const fs::path& at, const std::string& before) {
                           return ReadWholeFile(at / "c" / "INSTALL.COM") != before;
                       });
    fs::remove_all(root);
    std::printf("DOS calls, delivered installation (Enter, y):  %ld\n", install);
    std::printf("DOS calls, setup run (ten answers, patch):    %ld\n", setup);
    return install < 0 || setup < 0;
}
