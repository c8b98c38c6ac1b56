// The installation run, whole program on the simulated PC, started as A:\INSTALL.COM.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "harness.h"
#include "platform/sim/services.h"

namespace {

const std::vector<std::string> Delivered = {
    "Type GO (and press ENTER) to start...", "1", "", "Y", "QXPACKS.EXE", "500000", "", "31", "14", "C:\\QX",
};
const std::vector<std::string> Completion = {
    "", "Installation Completed!", "", "Type GO (and press ENTER) to start...", "", "",
};
const std::vector<std::string> Canceled = {"", "Installation Canceled!", ""};
const std::string FormMessage = " ERROR!  Enter DRIVE\\FILENAME.  Ex: C:\\DIR";

struct Scenario {
    const char* name;
    std::map<Field, std::string> config;         // changes to the delivered fields
    std::string keys;                            // typed after the default path stands at the prompt
    std::vector<std::string> commands;           // as the interpreter received them
    std::vector<std::vector<std::string>> shown; // runs of consecutive output lines, in order
    std::string directory;                       // current at the end
    std::vector<std::string> files;              // in C:, '/' separated
    std::string keysLeft;                        // in the type-ahead buffer at the end
    void (*adjust)() = nullptr;                  // anything else the machine needs
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// The interpreter's command, or the program DOS ran itself and its tail.
std::string CommandText(const sim::CommandRun& run) {
    std::string tail(reinterpret_cast<const char*>(run.tail + 1), run.tail[0]);
    return tail.compare(0, 4, " /C ") == 0 ? tail.substr(4) : run.path + tail;
}

std::vector<std::string> Lines(const std::string& output) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = output.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(output.substr(start, end - start));
    lines.push_back(output.substr(start));
    return lines;
}

// Whether each run of lines stands, whole, in order in the output.
bool Shows(const std::vector<std::string>& lines, const std::vector<std::vector<std::string>>& runs) {
    size_t at = 0;
    for (const auto& run : runs) {
        bool found = false;
        for (; !found && at + run.size() <= lines.size(); ++at)
            found = std::equal(run.begin(), run.end(), lines.begin() + long(at));
        if (!found) return false;
        at += run.size() - 1;
    }
    return true;
}

std::vector<uint16_t> Keystrokes(const std::string& keys) {
    std::vector<uint16_t> words;
    for (unsigned char c : keys) words.push_back(c);
    return words;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string all;
    for (const std::string& item : items) all += "'" + item + "' ";
    return all;
}

const std::vector<std::string> OneArchive = {"C:", "A:\\QXPACKS.EXE", "C:"};

// COMSPEC names a program that runs no command: it ends at once with code 1 (a DOS version it
// does not take).
void BrokenInterpreter() {
    sim::NextRun().environment = {"COMSPEC=C:\\BAD.COM"};
    sim::NextRun().programs["C:\\BAD.COM"] = [](const std::string&) { sim::Machine().childEnd = 1; };
}

// The registered QXPACKS.EXE ends as DOS then tells it: the exit code, in the high byte how.
void ArchiveEnds(uint16_t end) {
    sim::NextRun().programs["A:\\QXPACKS.EXE"] = [end](const std::string&) {
        std::ofstream(sim::HostPath("QXPACKS.DAT")) << "part";
        sim::Machine().childEnd = end;
    };
}

// An MZ header giving an image of `image` bytes, padded to a file of `size`.
std::string ExeHeader(uint32_t size, uint32_t image) {
    std::string file(size, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    file[2] = char(image % 512);
    file[3] = char(image % 512 >> 8);
    file[4] = char((image + 511) / 512);
    file[5] = char((image + 511) / 512 >> 8);
    return file;
}

// Drive C: with `clusters` of 2 KB free, for what the COPY writes.
void CClusters(uint16_t clusters) {
    sim::Drive& c = sim::NextRun().drives['C'];
    c.freeClusters = clusters;
}

// Replaces the files of drive A: by `names`: the user changed the disk.
void PutDisk(const std::vector<std::string>& names) {
    const std::string& folder = sim::NextRun().drives['A'].folder;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
    for (const std::string& name : names) std::ofstream(folder + "/" + name) << name;
}

const Scenario Scenarios[] = {
    {"delivered", {}, "\ry", OneArchive, {Completion}, "C:\\QX", {"QX/QXPACKS.DAT"}, ""},
    {"three archives", {{DiskCount, "3"}, {ArchiveName, "DATA"}}, "\ry\r\r",
     {"C:", "A:\\DATA1.EXE", "C:", "A:\\DATA2.EXE", "C:", "A:\\DATA3.EXE", "C:"},
     {{"", "Insert DISK 2 then press ENTER.", ""}, {"", "Insert DISK 3 then press ENTER.", ""}, Completion},
     "C:\\QX", {"QX/DATA1.DAT", "QX/DATA2.DAT", "QX/DATA3.DAT"}, ""},
    {"three copies", {{DiskCount, "3"}, {ArchiveName, ""}}, "\ry\r\r",
     {"COPY A:\\*.* C:\\QX", "COPY A:\\*.* C:\\QX", "COPY A:\\*.* C:\\QX", "C:"},
     {{"", "Insert DISK 2 then press ENTER.", ""}, {"", "Insert DISK 3 then press ENTER.", ""}, Completion},
     "C:\\QX", {"QX/INSTALL.COM", "QX/README.TXT", "QX/P2.TXT", "QX/P3.TXT"}, "", [] {
         for (uint32_t disk : {2u, 3u}) sim::NextRun().beforeKey[disk] = [disk] { PutDisk({"P" + std::to_string(disk) + ".TXT"}); };
     }},
    {"disk count 0", {{DiskCount, "0"}}, "\ry", OneArchive, {Completion}, "C:\\QX", {"QX/QXPACKS.DAT"}, ""},
    {"disk count empty", {{DiskCount, ""}}, "\ry", OneArchive, {Completion}, "C:\\QX", {"QX/QXPACKS.DAT"}, ""},
    {"disk count x", {{DiskCount, "x"}}, "\ry", OneArchive, {Completion}, "C:\\QX", {"QX/QXPACKS.DAT"}, ""},
    {"disk count -2", {{DiskCount, "-2"}}, "\ry", {"C:"}, {Completion}, "C:\\QX", {"QX"}, ""},
    {"disk count 1", {{DiskCount, "1"}, {ArchiveName, "DATA"}}, "\ry", {"C:", "A:\\DATA.EXE", "C:"}, {Completion},
     "C:\\QX", {"QX/DATA.DAT"}, ""},
    {"disk count 65538, its low 16 bits", {{DiskCount, "65538"}, {ArchiveName, "DATA"}}, "\ry\r",
     {"C:", "A:\\DATA1.EXE", "C:", "A:\\DATA2.EXE", "C:"}, {{"", "Insert DISK 2 then press ENTER.", ""}, Completion}, "C:\\QX",
     {"QX/DATA1.DAT", "QX/DATA2.DAT"}, ""},
    {"no backslash", {{DefaultPath, "C:QX"}}, "\ry", {}, {{FormMessage}}, "A:\\", {}, ""},
    {"root", {{DefaultPath, "C:\\"}}, "\ry", OneArchive, {Completion}, "C:\\", {"QXPACKS.DAT"}, ""},
    {"refused", {}, "\rn", {}, {{" IS THIS CORRECT?  <Y/N> - C:\\QX", ""}}, "A:\\", {}, ""},
    {"invalid drive", {{DefaultPath, "Q:\\QX"}, {SpaceNeeded, ""}}, "\ry", {},
     {Canceled, {" ERROR!  Disk invalid or requires 0 bytes to install!"}}, "A:\\", {}, ""},
    {"invalid drive, need -1", {{DefaultPath, "Q:\\QX"}, {SpaceNeeded, "-1"}, {ArchiveName, ""}}, "\ry", {},
     {Canceled, {" ERROR!  Cannot change to Q:\\QX"}}, "A:\\", {}, ""},
    {"too little space", {{SpaceNeeded, "2048001"}}, "\ry", {},
     {Canceled, {" ERROR!  Disk invalid or requires 2048001 bytes to install!"}}, "A:\\", {}, ""},
    {"stuffed and executed", {{StuffText, "GO"}, {ExecuteStuff, "Y"}}, "\ry", OneArchive, {Completion}, "C:\\QX",
     {"QX/QXPACKS.DAT"}, "GO\r"},
    {"stuffed", {{StuffText, "GO"}}, "\ry", OneArchive, {Completion}, "C:\\QX", {"QX/QXPACKS.DAT"}, "GO"},
    {"lone return", {{ExecuteStuff, "Y"}}, "\ry", OneArchive, {Completion}, "C:\\QX", {"QX/QXPACKS.DAT"}, "\r"},
    {"stay where the archive left", {{ExitInTarget, ""}}, "\ry", {"C:", "A:\\QXPACKS.EXE"}, {Completion}, "C:\\QX",
     {"QX/QXPACKS.DAT"}, ""},
    // As under DOS 2: the drive current at start is the source drive.
    {"no program path", {}, "\ry", OneArchive, {Completion}, "C:\\QX", {"QX/QXPACKS.DAT"}, "",
     [] { sim::NextRun().programPath = ""; }},
    {"DOS 2", {}, "\ry", OneArchive, {Completion}, "C:\\QX", {"QX/QXPACKS.DAT"}, "", [] { sim::NextRun().dosMajor = 2; }},
    // Under DOS 2 the copy takes the current directory, which is then the one a target must not be.
    {"DOS 2, copy", {{ArchiveName, ""}}, "\ry", {"COPY *.* C:\\QX", "C:"}, {Completion}, "C:\\QX",
     {"QX/INSTALL.COM", "QX/README.TXT"}, "", [] { sim::NextRun().dosMajor = 2; }},
    {"DOS 2, copy onto the source", {{ArchiveName, ""}, {DefaultPath, "A:\\"}}, "\ry", {},
     {Canceled, {" ERROR!  The target lies where the files come from."}}, "A:\\", {}, "", [] { sim::NextRun().dosMajor = 2; }},

    // Where going on would install nothing or the wrong thing, the run stops and says why.
    {"redirection in the path", {{DefaultPath, "C:\\QX>NUL"}}, "\ry", {}, {{FormMessage}}, "A:\\", {}, ""},
    {"input in the path", {{DefaultPath, "C:\\<QX"}}, "\ry", {}, {{FormMessage}}, "A:\\", {}, ""},
    {"pipe in the path", {{DefaultPath, "C:\\QX|X"}}, "\ry", {}, {{FormMessage}}, "A:\\", {}, ""},
    {"no COMSPEC", {}, "\ry", {}, {Canceled, {" ERROR!  COMSPEC is not set: no command interpreter to run."}}, "A:\\",
     {"QX"}, "", [] { sim::NextRun().environment = {"PATH=C:\\"}; }},
    {"no interpreter", {}, "\ry", {"C:"}, {Canceled, {" ERROR!  Command interpreter not found."}}, "A:\\", {"QX"},
     "", [] { sim::NextRun().environment = {"COMSPEC=C:\\DOS\\COMMAND.COM"}; }},
    {"no memory", {{ArchiveName, ""}}, "\ry", {"COPY A:\\*.* C:\\QX"},
     {Canceled, {" ERROR!  DOS error 11 starting the command interpreter."}}, "A:\\", {"QX"}, "",
     [] { sim::NextRun().fault = {0x4B, sim::AnyHandle, 0, 0, 11}; }},
    {"levels made", {{DefaultPath, "C:\\NONE\\QX"}}, "\ry", {"C:", "A:\\QXPACKS.EXE", "C:"}, {Completion},
     "C:\\NONE\\QX", {"NONE/QX/QXPACKS.DAT"}, ""},
    {"levels made, copy", {{DefaultPath, "C:\\GAMES\\SF"}, {ArchiveName, ""}}, "\ry", {"COPY A:\\*.* C:\\GAMES\\SF", "C:"},
     {Completion}, "C:\\GAMES\\SF", {"GAMES/SF/INSTALL.COM", "GAMES/SF/README.TXT"}, ""},
    {"target not entered", {{DefaultPath, "C:\\USER\\QX"}}, "\ry", {},
     {Canceled, {" ERROR!  Cannot change to C:\\USER\\QX"}}, "A:\\", {"USER"}, "",
     [] { std::ofstream(sim::HostPath("C:\\USER")) << "user data"; }},
    {"invalid drive, archive", {{DefaultPath, "Q:\\QX"}, {SpaceNeeded, "-1"}}, "\ry", {},
     {Canceled, {" ERROR!  Cannot change to Q:\\QX"}}, "A:\\", {}, ""},
    // The archive unpacks where it runs: an interpreter that does not change the drive (one that
    // ends at once with code 1) leaves it to DOS, and what DOS cannot make current is not run in.
    {"interpreter changes nothing", {}, "\ry", OneArchive, {Completion}, "C:\\QX", {"QX/QXPACKS.DAT"}, "",
     BrokenInterpreter},
    {"three archives, interpreter changes nothing", {{DiskCount, "3"}, {ArchiveName, "DATA"}}, "\ry\r\r",
     {"C:", "A:\\DATA1.EXE", "C:", "A:\\DATA2.EXE", "C:", "A:\\DATA3.EXE", "C:"},
     {{"", "Insert DISK 2 then press ENTER.", ""}, {"", "Insert DISK 3 then press ENTER.", ""}, Completion},
     "C:\\QX", {"QX/DATA1.DAT", "QX/DATA2.DAT", "QX/DATA3.DAT"}, "", BrokenInterpreter},
    {"drive not made current", {}, "\ry", {"C:"}, {Canceled, {" ERROR!  Cannot change to C:\\QX"}}, "A:\\", {"QX"}, "",
     [] {
         BrokenInterpreter();
         sim::NextRun().fault = {0x0E, sim::AnyHandle, 0, 0};
     }},
    {"directory not made current", {}, "\ry", {"C:"}, {Canceled, {" ERROR!  Cannot change to C:\\QX"}}, "C:\\", {"QX"}, "",
     [] { sim::NextRun().fault = {0x3B, sim::AnyHandle, 0, 0, 3}; }},
    // The file that tells the target from the source is made and removed before anything else, or
    // the run stops.
    {"no file made in the target", {}, "\ry", {}, {Canceled, {" ERROR!  Cannot write to C:\\QX"}}, "A:\\", {"QX"}, "",
     [] { sim::NextRun().fault = {0x3C, sim::AnyHandle, 0, 0}; }},
    {"test file not removed", {}, "\ry", {}, {Canceled, {" ERROR!  Cannot remove C:\\QX\\QXPROBE0.$$$"}}, "A:\\",
     {"QX/QXPROBE0.$$$"}, "", [] { sim::NextRun().fault = {0x41, sim::AnyHandle, 0, 0}; }},
    // The disk in the drive is looked at before it is brought over: the wrong one is asked for
    // again (Enter looks again, other keys do nothing, Esc ends), a missing first one ends the run.
    {"wrong disk asked again", {{DiskCount, "2"}, {ArchiveName, "DATA"}}, "\ry\rx\r",
     {"C:", "A:\\DATA1.EXE", "C:", "A:\\DATA2.EXE", "C:"},
     {{"", "Insert DISK 2 then press ENTER.", "", " ERROR!  A:\\DATA2 is not on this disk.", "",
       "Insert DISK 2 then press ENTER.", ""}, Completion},
     "C:\\QX", {"QX/DATA1.DAT", "QX/DATA2.DAT"}, "", [] {
         std::filesystem::remove(sim::HostPath("A:\\DATA2.EXE"));
         sim::NextRun().beforeKey[4] = [] { PutDisk({"DATA2.EXE"}); };
     }},
    {"wrong disk, Esc", {{DiskCount, "2"}, {ArchiveName, "DATA"}}, "\ry\r\x1b", {"C:", "A:\\DATA1.EXE"},
     {{" ERROR!  A:\\DATA2 is not on this disk.", "", "Insert DISK 2 then press ENTER.", ""}, Canceled}, "C:\\QX",
     {"QX/DATA1.DAT"}, "", [] { std::filesystem::remove(sim::HostPath("A:\\DATA2.EXE")); }},
    {"first disk missing", {}, "\ry", {}, {Canceled, {" ERROR!  A:\\QXPACKS.EXE is not on this disk."}}, "A:\\", {"QX"}, "",
     [] { std::filesystem::remove(sim::HostPath("A:\\QXPACKS.EXE")); }},
    {"a bare file is no program", {{ArchiveName, "DATA"}}, "\ry", {}, {Canceled, {" ERROR!  A:\\DATA is not on this disk."}},
     "A:\\", {"QX"}, "", [] {
         std::filesystem::remove(sim::HostPath("A:\\DATA.EXE"));
         std::ofstream(sim::HostPath("A:\\DATA")) << "not a program";
     }},
    // A copy takes every disk into one directory: a disk without labels that would replace a file an
    // earlier disk brought, or that holds none, is asked for again.
    {"same disk again", {{DiskCount, "2"}, {ArchiveName, ""}}, "\ry\r\r", {"COPY A:\\*.* C:\\QX", "COPY A:\\*.* C:\\QX", "C:"},
     {{" ERROR!  This is not DISK 2.", "", "Insert DISK 2 then press ENTER.", ""}, Completion}, "C:\\QX",
     {"QX/README.TXT", "QX/P2.TXT"}, "", [] { sim::NextRun().beforeKey[3] = [] { PutDisk({"P2.TXT"}); }; }},
    {"empty disk", {{DiskCount, "2"}, {ArchiveName, ""}}, "\ry\r\r", {"COPY A:\\*.* C:\\QX", "COPY A:\\*.* C:\\QX", "C:"},
     {{" ERROR!  This disk holds no files.", "", "Insert DISK 2 then press ENTER.", ""}, Completion}, "C:\\QX",
     {"QX/README.TXT", "QX/P2.TXT"}, "", [] {
         sim::NextRun().beforeKey[2] = [] { PutDisk({}); };
         sim::NextRun().beforeKey[3] = [] { PutDisk({"P2.TXT"}); };
     }},
    // A program archive is started by the installer itself: how it ended decides, and a cut file
    // is not started at all. A batch file still goes through the interpreter.
    {"archive fails", {}, "\ry", {"C:", "A:\\QXPACKS.EXE"}, {Canceled, {" ERROR!  A:\\QXPACKS.EXE ended with code 4."}},
     "C:\\QX", {"QX/QXPACKS.DAT"}, "", [] { ArchiveEnds(4); }},
    {"archive stopped", {}, "\ry", {"C:", "A:\\QXPACKS.EXE"}, {Canceled, {" ERROR!  A:\\QXPACKS.EXE was stopped."}},
     "C:\\QX", {"QX/QXPACKS.DAT"}, "", [] { ArchiveEnds(0x100); }},
    {"archive without memory", {}, "\ry", {"C:", "A:\\QXPACKS.EXE"},
     {Canceled, {" ERROR!  A:\\QXPACKS.EXE could not be started: not enough memory."}}, "C:\\QX", {"QX"}, "",
     [] { sim::NextRun().fault = {0x4B, sim::AnyHandle, 1, 1, 8}; }},
    {"archive DOS cannot load", {}, "\ry", {"C:", "A:\\QXPACKS.EXE"},
     {Canceled, {" ERROR!  A:\\QXPACKS.EXE could not be started: DOS cannot load it."}}, "C:\\QX", {"QX"}, "",
     [] { sim::NextRun().fault = {0x4B, sim::AnyHandle, 1, 1, 11}; }},
    {"archive not started, other", {}, "\ry", {"C:", "A:\\QXPACKS.EXE"},
     {Canceled, {" ERROR!  A:\\QXPACKS.EXE could not be started: DOS error 5."}}, "C:\\QX", {"QX"}, "",
     [] { sim::NextRun().fault = {0x4B, sim::AnyHandle, 1, 1, 5}; }},
    {"archive cut short", {}, "\ry", {"C:"}, {Canceled, {" ERROR!  A:\\QXPACKS.EXE is cut short."}}, "C:\\QX", {"QX"}, "",
     [] { std::ofstream(sim::HostPath("A:\\QXPACKS.EXE"), std::ios::binary) << ExeHeader(3000, 11000); }},
    {"archive cut short of a header's 16 MB", {}, "\ry", {"C:"}, {Canceled, {" ERROR!  A:\\QXPACKS.EXE is cut short."}}, "C:\\QX", {"QX"}, "",
     [] { std::ofstream(sim::HostPath("A:\\QXPACKS.EXE"), std::ios::binary) << ExeHeader(3000, 0x8000 * 512 - 1); }},
    {"archive whole", {}, "\ry", OneArchive, {Completion}, "C:\\QX", {"QX/QXPACKS.DAT"}, "",
     [] { std::ofstream(sim::HostPath("A:\\QXPACKS.EXE"), std::ios::binary) << ExeHeader(11000, 11000); }},
    {"batch archive", {{ArchiveName, "SETUP"}}, "\ry", {"C:", "A:\\SETUP", "C:"}, {Completion}, "C:\\QX",
     {"QX/SETUP.DAT"}, "", [] {
         std::ofstream(sim::HostPath("A:\\SETUP.BAT")) << "batch";
         sim::NextRun().programs["A:\\SETUP.BAT"] = [](const std::string&) {
             std::ofstream(sim::HostPath("SETUP.DAT")) << "batch";
         };
     }},
    // The archive search asks for hidden and system files too.
    {"hidden archive", {}, "\ry", OneArchive, {Completion}, "C:\\QX", {"QX/QXPACKS.DAT"}, "",
     [] { sim::NextRun().attributes["A:\\QXPACKS.EXE"] = HiddenFile | SystemFile; }},
    // A copy is looked at: every file of the disk in the target with its size, or the run is canceled
    // with the names that did not arrive.
    {"copy onto a full drive", {{ArchiveName, ""}, {SpaceNeeded, ""}}, "\ry", {"COPY A:\\*.* C:\\QX"},
     {{"Insufficient disk space"}, Canceled, {" ERROR!  Not copied whole:", " B.TXT", " C.TXT", ""}}, "A:\\", {"QX/A.TXT"},
     "", [] {
         CClusters(1);
         PutDisk({"A.TXT", "B.TXT", "C.TXT"});
     }},
    {"copy of many onto a full drive", {{ArchiveName, ""}, {SpaceNeeded, ""}}, "\ry", {"COPY A:\\*.* C:\\QX"},
     {Canceled, {" ERROR!  Not copied whole:", " DATA.EXE", " DATA1.EXE", " DATA2.EXE", " DATA3.EXE", " and 3 more."}},
     "A:\\", {"QX"}, "", [] { CClusters(0); }},
    // A hidden file of the disk is no file COPY takes, and none the check waits for.
    {"copy passes hidden files", {{ArchiveName, ""}}, "\ry", {"COPY A:\\*.* C:\\QX", "C:"}, {Completion}, "C:\\QX",
     {"QX/INSTALL.COM"}, "", [] { sim::NextRun().attributes["A:\\README.TXT"] = HiddenFile; }},
    // A disk that would replace a file of the last one is not the next, whatever its sizes, and
    // however few of the last one's files it holds.
    {"same names, other sizes", {{DiskCount, "2"}, {ArchiveName, ""}}, "\ry\r\x1b", {"COPY A:\\*.* C:\\QX"},
     {{" ERROR!  This is not DISK 2.", "", "Insert DISK 2 then press ENTER.", ""}, Canceled}, "A:\\",
     {"QX/INSTALL.COM", "QX/README.TXT"}, "", [] {
         sim::NextRun().beforeKey[2] = [] {
             std::ofstream(sim::HostPath("A:\\README.TXT")) << "read me, disk 2";
         };
     }},
    {"part of the last disk's files", {{DiskCount, "2"}, {ArchiveName, ""}}, "\ry\r\x1b", {"COPY A:\\*.* C:\\QX"},
     {{" ERROR!  This is not DISK 2.", "", "Insert DISK 2 then press ENTER.", ""}, Canceled}, "A:\\",
     {"QX/INSTALL.COM", "QX/README.TXT"}, "",
     [] { sim::NextRun().beforeKey[2] = [] { std::filesystem::remove(sim::HostPath("A:\\INSTALL.COM")); }; }},
    // Started as A:INSTALL from C:\, the copy takes the files of A:, none of C:.
    {"copy started from C:", {{ArchiveName, ""}}, "\ry", {"COPY A:\\*.* C:\\QX", "C:"}, {Completion}, "C:\\QX",
     {"QX/INSTALL.COM", "QX/README.TXT"}, "", [] { sim::NextRun().currentDrive = 'C'; }},
    // 119 + 1 characters fill the area; with the source root the command is 123 bytes. A batch
    // file goes through the interpreter, which takes 122.
    {"archive command too long",
     {{CompletionMessage, ""}, {DiskCount, "2"}, {ExitInTarget, ""}, {ArchiveName, "DATA.BAT " + std::string(110, 'A')},
      {SpaceNeeded, ""}, {ScreenColor, ""}, {HiliteColor, ""}, {DefaultPath, ""}},
     "C:\\QX\ry", {"C:"}, {Canceled, {" ERROR!  Command line too long for the command interpreter."}}, "C:\\QX",
     {"QX"}, "", [] { std::ofstream(sim::HostPath("A:\\DATA.BAT")) << "batch"; }},
};

class InstallRunTest : public harness::SimTest, public ::testing::WithParamInterface<Scenario> {
protected:
    harness::Folder a, c;
};

TEST_P(InstallRunTest, Scenario) {
    const Scenario& s = GetParam();
    sim::Setup& setup = sim::NextRun();
    setup.drives['A'] = {a.path()};
    setup.drives['C'] = {c.path()};
    a.Write("INSTALL.COM", "program");
    a.Write("README.TXT", "read me");
    c.Write("COMMAND.COM", "interpreter");
    for (const char* name : {"QXPACKS", "DATA", "DATA1", "DATA2", "DATA3"}) {
        a.Write(std::string(name) + ".EXE", "archive");
        setup.programs["A:\\" + std::string(name) + ".EXE"] = [name](const std::string&) {
            std::ofstream(sim::HostPath(std::string(name) + ".DAT")) << name;
        };
    }
    if (!s.config.empty()) {
        std::vector<std::string> fields = Delivered;
        for (const auto& [field, value] : s.config) fields[field] = value;
        harness::LoadProgramImage(harness::ConfiguredImage(fields));
    }
    if (s.adjust) s.adjust();
    harness::Type(s.keys);
    auto aBefore = harness::Contents(a.path());

    ASSERT_TRUE(sim::StartProgram()) << sim::Machine().abort;
    const sim::State& m = sim::Machine();
    EXPECT_STREQ(m.abort, "");
    EXPECT_TRUE(m.ended);
    EXPECT_EQ(m.exitCode, 0);

    std::vector<std::string> commands;
    for (uint32_t i = 0; i < m.commandCount; ++i) commands.push_back(CommandText(m.commands[i]));
    EXPECT_EQ(commands, s.commands) << Joined(commands);
    std::vector<std::string> lines = Lines(sim::Output());
    EXPECT_TRUE(Shows(lines, s.shown)) << Joined(lines);
    bool completes = std::find(s.shown.begin(), s.shown.end(), Completion) != s.shown.end();
    EXPECT_EQ(Shows(lines, {{"Installation Completed!"}}), completes);
    EXPECT_EQ(sim::CurrentDirectory(), s.directory);
    for (const std::string& file : s.files) EXPECT_TRUE(c.Exists(file)) << file;
    if (c.Exists("QX")) {
        EXPECT_FALSE(c.Exists("QX/COMMAND.COM")) << "a file of C: copied";
    }
    if (s.files.empty()) {
        EXPECT_EQ(c.List(), std::vector<std::string>{"COMMAND.COM"});
    }
    EXPECT_EQ(sim::TypeAhead(), Keystrokes(s.keysLeft));
    if (setup.beforeKey.empty()) {
        EXPECT_EQ(harness::Contents(a.path()), aBefore) << "the distribution disk changed";
    }
    auto prompts = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Insert DISK ", 0) == 0; });
    EXPECT_EQ(m.beeps, uint32_t(prompts));   // one beep with each disk prompt
}

INSTANTIATE_TEST_SUITE_P(Scenarios, InstallRunTest, ::testing::ValuesIn(Scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name)) name += std::isalnum(uint8_t(ch)) ? ch : '_';
                             return name;
                         });

// Copying from a deep directory, a path that leaves the copy command within what the interpreter
// takes is accepted, one more character is refused before anything changes.
TEST_F(InstallRunTest, CopyPathsFitTheCommandLine) {
    const std::string source = "A:\\DIR00001\\DIR00002\\DIR00003\\DIR00004\\DIR00005\\DIR00006\\";   // 57
    const size_t room = CommandTextLimit - (5 + source.size() + 4);                                    // 56
    for (size_t length : {room, room + 1}) {
        harness::FreshSetup();
        sim::NextRun().drives['A'] = {a.path()};
        sim::NextRun().drives['C'] = {c.path()};
        sim::NextRun().programPath = source + "INSTALL.COM";
        a.Write("DIR00001/DIR00002/DIR00003/DIR00004/DIR00005/DIR00006/INSTALL.COM", "program");
        c.Write("COMMAND.COM", "interpreter");
        std::vector<std::string> fields = Delivered;
        fields[ArchiveName] = "";
        fields[DefaultPath] = "";
        harness::LoadProgramImage(harness::ConfiguredImage(fields));
        std::string path = "C:";   // names of 7 and a shorter last one
        while (path.size() + 8 < length) path += "\\DDDDDDD";
        path += "\\" + std::string(length - path.size() - 1, 'D');
        harness::Type(path + "\ry");
        ASSERT_TRUE(sim::StartProgram()) << sim::Machine().abort;
        EXPECT_STREQ(sim::Machine().abort, "");
        bool fits = length == room;
        EXPECT_EQ(sim::Machine().commandCount, fits ? 2u : 0u) << length;
        EXPECT_EQ(Shows(Lines(sim::Output()), {{FormMessage, " The path is too long for the copy command."}}), !fits) << length;
        if (fits) {
            EXPECT_EQ(CommandText(sim::Machine().commands[0]), "COPY " + source + "*.* " + path);
            EXPECT_EQ(CommandText(sim::Machine().commands[0]).size(), size_t(CommandTextLimit));
        }
    }
}

}  // namespace
