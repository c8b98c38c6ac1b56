// shell.cpp: the stand-in for the command interpreter that COMSPEC names. It takes " /C " and one
// command: a drive change, "COPY *.* <directory>", or a program a test registered; what it
// cannot find gets the interpreter's message on standard output.
#include <cctype>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sim/services.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

// The interpreter's own messages: on the screen, and with the program's standard output.
void Say(const std::string& line) {
    State& s = Machine();
    for (char c : line + "\r\n") {
        TeletypeOut(uint8_t(c));
        if (s.outputLength < sizeof s.output) s.output[s.outputLength++] = uint8_t(c);
    }
}

std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void ChangeDrive(char letter) {
    if (!NextRun().drives.count(letter)) return Say("Invalid drive");
    Machine().currentDrive = uint8_t(letter - 'A');
}

// Copies `from` to `to` as far as the drive's free clusters reach, and takes them; false when the
// file did not fit, and stands there cut.
bool CopyWithin(const fs::path& from, const fs::path& to, Drive& drive) {
    std::error_code error;
    uint32_t cluster = uint32_t(drive.sectorsPerCluster) * drive.bytesPerSector;
    uint64_t size = fs::file_size(from, error), room = uint64_t(drive.freeClusters) * cluster;
    uint64_t kept = std::min(size, room);
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    std::vector<char> bytes(kept);
    in.read(bytes.data(), std::streamsize(kept));
    out.write(bytes.data(), std::streamsize(kept));
    drive.freeClusters = uint16_t(drive.freeClusters - (kept + cluster - 1) / cluster);
    return kept == size;
}

// Every file of `source` (the current directory of the current drive when empty) into
// `destination`, names in capitals; hidden and system files are passed over, as COPY does. A
// file the target drive has no room for stands there cut, and the copy stops.
void CopyAll(const std::string& source, const std::string& destination) {
    std::string from = HostPath(source.empty() ? CurrentDirectory() : source), to = HostPath(destination);
    std::error_code error;
    if (to.empty() || !fs::is_directory(to, error)) return Say("Invalid directory");
    if (fs::equivalent(from, to, error)) return Say("File cannot be copied onto itself");
    Drive& drive = NextRun().drives[FullDosPath(destination)[0]];
    std::vector<fs::path> files;   // in name order, as the directory searches give them
    for (const auto& entry : fs::directory_iterator(from, error))
        if (entry.is_regular_file() && !HiddenBitsOf(entry.path().string())) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    int copied = 0;
    for (const fs::path& file : files) {
        std::string name = Upper(file.filename().string());
        if (!CopyWithin(file, fs::path(to) / name, drive)) return Say("Insufficient disk space");
        Say(name);
        ++copied;
    }
    Say("        " + std::to_string(copied) + " file(s) copied");
}

// A name without an extension is looked for as .COM, .EXE and .BAT, as the interpreter does.
void RunProgram(const std::string& name, const std::string& arguments) {
    std::string full = FullDosPath(name);
    bool hasExtension = full.find('.', full.rfind('\\')) != std::string::npos;
    std::vector<std::string> candidates = {full};
    if (!hasExtension) candidates = {full + ".COM", full + ".EXE", full + ".BAT"};
    for (const std::string& candidate : candidates)
        if (const Program* program = RegisteredProgram(candidate)) return (*program)(arguments);
    Say("Bad command or file name");
}

}  // namespace

void CommandInterpreter(const std::string& tail) {
    // Without a command it would wait at its own prompt; the user is taken to type EXIT.
    if (tail.empty()) return;
    if (tail.compare(0, 4, " /C ") != 0) Abort("the stand-in interpreter takes only \" /C <command>\" tails");
    std::string command = tail.substr(4);
    size_t nameEnd = command.find(' ');
    std::string name = command.substr(0, nameEnd);
    std::string arguments = nameEnd == std::string::npos ? "" : command.substr(nameEnd);

    if (name.size() == 2 && name[1] == ':' && arguments.find_first_not_of(' ') == std::string::npos)
        return ChangeDrive(char(std::toupper(static_cast<unsigned char>(name[0]))));
    if (Upper(name) == "COPY") {
        std::istringstream words(arguments);
        std::string source, destination, extra;
        words >> source >> destination >> extra;
        const std::string all = "*.*";
        bool fromDirectory = source.size() >= all.size() && source.compare(source.size() - all.size(), all.size(), all) == 0 &&
                             (source.size() == all.size() || source[source.size() - all.size() - 1] == '\\');
        if (!fromDirectory || destination.empty() || !extra.empty())
            Abort("COPY is simulated only as COPY [<directory>]*.* <directory>");
        return CopyAll(source.substr(0, source.size() - all.size()), destination);
    }
    RunProgram(name, arguments);
}

}  // namespace sim
