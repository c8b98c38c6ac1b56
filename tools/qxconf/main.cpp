// main.cpp: qxconf, the distributor's tool: shows and changes the configuration inside INSTALL.COM
// and builds the floppy images of a release. Exit 0 done, 1 input refused, 2 command line unclear.
#include <iostream>

#include "tools/qxconf/qxconf.h"

namespace {

const char Usage[] =
    "usage: qxconf show INSTALL.COM [--json]\n"
    "       qxconf set INSTALL.COM NAME=VALUE...\n"
    "       qxconf disks INSTALL.COM --size SIZE --out FOLDER --product FOLDER [NAME=VALUE...]\n"
    "       qxconf disks INSTALL.COM --size SIZE --out FOLDER --archive NAME --program FILE... [NAME=VALUE...]\n"
    "       qxconf disks INSTALL.COM --size SIZE --out FOLDER --pack FOLDER [--archive NAME] [--cluster BYTES] [NAME=VALUE...]\n"
    "\n"
    "show   the ten values of the file and what each does when the installation runs\n"
    "set    changes the named values and keeps the others; the file is replaced in one step, and\n"
    "       left as it was when any value is refused\n"
    "disks  builds FOLDER/DISK1.IMG, DISK2.IMG, ... (SIZE 360K, 720K, 1.2M or 1.44M) with mtools:\n"
    "       INSTALL.COM (given file unchanged, its copy configured) on disk 1, and either the\n"
    "       product folder's files spread over the disks (copy mode; SpaceNeeded becomes their\n"
    "       size unless given) or one archive program per disk, named NAME1, NAME2, ... (one\n"
    "       --program for each disk, in order; a single disk takes NAME alone), or the product\n"
    "       folder with its subfolders packed (pack mode): compressed into one self-extracting\n"
    "       archive per disk, NAME1.EXE, NAME2.EXE, ... (NAME.EXE for one disk; NAME defaults to\n"
    "       QXPACKS), each filling its disk, a file split where a disk ends; SpaceNeeded becomes\n"
    "       the unpacked size in clusters of BYTES (default 32768) unless given\n"
    "\n"
    "NAME is one of CompletionMessage DiskCount StuffText ExitInTarget ArchiveName SpaceNeeded\n"
    "ExecuteStuff ScreenColor HiliteColor DefaultPath. All but CompletionMessage are stored in\n"
    "capitals; the ten values hold at most 120 characters together.\n"
    "\n"
    "exit status: 0 done, 1 input refused (the reason is printed), 2 usage\n";

void Set(const std::string& path, const Changes& changes) {
    ProgramFile file = LoadProgram(path);
    ApplyChanges(file, changes);
    ReplaceFile(path, file.bytes);
}

void Dispatch(const std::vector<std::string>& a) {
    if (a.empty()) throw UsageError("no command");
    const std::string& command = a[0];
    if (command == "show" && (a.size() == 2 || (a.size() == 3 && a[2] == "--json"))) return Show(a[1], a.size() == 3);
    if (command == "set" && a.size() >= 3) return Set(a[1], ParseChanges({a.begin() + 2, a.end()}));
    if (command == "disks") return Disks({a.begin() + 1, a.end()});
    throw UsageError(command == "show" || command == "set" ? "wrong arguments for " + command : "no command " + command);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::cout << Usage;
        return 0;
    }
    try {
        Dispatch(arguments);
        return 0;
    } catch (const UsageError& e) {
        std::cerr << "qxconf: " << e.what() << "\n\n" << Usage;
        return 2;
    } catch (const Refusal& e) {
        std::cerr << "qxconf: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "qxconf: " << e.what() << "\n";
        return 1;
    }
}
