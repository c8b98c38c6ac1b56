// Typed target paths that once lost data or reported a failure as success, in both modes: what the
// run shows, what the interpreter is given, and that A: and the user's files stay as they were.
#include <filesystem>
#include <fstream>
#include <map>

#include "harness.h"
#include "platform/sim/services.h"

namespace {

namespace fs = std::filesystem;

const std::string FormMessage = " ERROR!  Enter DRIVE\\FILENAME.  Ex: C:\\DIR";
const std::string UserData = "the user's own data";

// "C:" and `levels` names of 8: 2 + 9 * levels characters.
std::string Deep(int levels) {
    std::string path = "C:";
    for (int i = 0; i < levels; ++i) path += "\\DDDDDDDD";
    return path;
}

struct Case {
    const char* name;
    std::string path;
    std::string line;       // the line that says why, "" when the product is installed
    bool form = true;       // the line follows the form message (else 'Installation Canceled!')
    bool archiveToo = true; // also run with an archive
};

const std::string NameCharacter = " Names hold no spaces, control keys or + , ; = [ ] / \" * ? : < > |";
const std::string EmptyName = " A name is missing between backslashes or at the end.";
const std::string DeviceName = " A name is one DOS keeps for a device, such as CON, NUL or COM1.";
const std::string DotName = " The names . and .. are not allowed in the path.";
const std::string InSource = " ERROR!  The target lies where the files come from.";

const Case Cases[] = {
    {"plus", "C:\\A+B", NameCharacter},
    {"space", "C:\\MY DIR", NameCharacter},
    {"tab", "C:\\MY\tDIR", NameCharacter},
    {"switch", "C:\\QX /B", NameCharacter},
    {"trailing plus", "C:\\QX+", NameCharacter},
    {"semicolon", "C:\\Q;X", NameCharacter},
    {"comma", "C:\\Q,X", NameCharacter},
    {"equals", "C:\\Q=X", NameCharacter},
    {"Ctrl-Z", "C:\\Q\x1AX", NameCharacter},
    {"control byte", "C:\\Q\x01X", NameCharacter},
    {"redirection", "C:\\QX>NUL", NameCharacter},
    {"trailing backslash", "C:\\QX\\", EmptyName},
    {"doubled backslash", "C:\\QX\\\\SUB", EmptyName},
    {"console", "C:\\CON", DeviceName},
    {"null device", "C:\\NUL", DeviceName},
    {"printer with extension", "C:\\QX\\LPT1.TXT", DeviceName},
    {"configuration device", "C:\\CONFIG$", DeviceName},
    {"dot dot", "C:\\QX\\..", DotName},
    {"dot", "C:\\.", DotName},
    {"name too long", "C:\\QXPROGRAM", " Each name is 1 to 8 characters, optionally a dot and 1 to 3."},
    {"two dots", "C:\\QX.A.B", " Each name is 1 to 8 characters, optionally a dot and 1 to 3."},
    {"empty extension", "C:\\QX.", " Each name is 1 to 8 characters, optionally a dot and 1 to 3."},
    {"83 characters", Deep(9), " The path passes the 64 characters DOS takes behind the drive."},
    {"drive not a letter", "1:\\X", " The drive must be a letter from A to Z."},
    {"user's file", "C:\\EXIST", " ERROR!  Cannot change to C:\\EXIST", false},
    {"under a user's file", "C:\\EXIST\\QX", " ERROR!  Cannot change to C:\\EXIST\\QX", false},
    // An installed driver's device is refused as the list's names are: DOS tells.
    {"driver's device", "C:\\EMMXXXX0", DeviceName},
    {"driver's device with extension", "C:\\EMMXXXX0.TXT", DeviceName},
    {"driver's device below", "C:\\QX\\MSCD001", DeviceName},
    // The distribution disk is the directory the files come from, in either mode, and its floppy
    // drive the one the disks go into.
    {"the source itself", "A:\\", InSource, false},
    {"inside the source", "A:\\QX", " ERROR!  The target is on the drive of the disks.", false},
    // Each limit of the rule from its near side: the last letter (no such drive here), DEL, a part
    // of a device's name, the root.
    {"last drive letter", "Z:\\QX", " ERROR!  Disk invalid or requires 0 bytes to install!", false},
    {"past the last letter", "[:\\QX", " The drive must be a letter from A to Z."},
    {"DEL", "C:\\Q\x7FX", NameCharacter},
    {"tilde", "C:\\Q~X", ""},
    {"part of a device's name", "C:\\CO", ""},
    {"a device's name and more", "C:\\CONX", ""},
    {"root", "C:\\", ""},
    {"two levels", "C:\\GAMES\\SF", ""},
    {"delivered", "C:\\QX", ""},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string Commands() {
    std::string all;
    for (uint32_t i = 0; i < sim::Machine().commandCount; ++i) {
        const sim::CommandRun& run = sim::Machine().commands[i];
        all += std::string(reinterpret_cast<const char*>(run.tail + 1), run.tail[0]) + "|";
    }
    return all;
}

class TypedPathTest : public harness::SimTest, public ::testing::WithParamInterface<Case> {};

TEST_P(TypedPathTest, NothingLostAndNoFailureCompleted) {
    const Case& c = GetParam();
    for (bool copies : {true, false}) {
        if (!copies && !c.archiveToo) continue;
        SCOPED_TRACE(copies ? "copy mode" : "archive mode");
        harness::Folder a, drive;
        harness::FreshSetup();
        sim::NextRun().drives['A'] = {a.path()};
        sim::NextRun().drives['A'].removable = true;
        sim::NextRun().drives['C'] = {drive.path()};
        a.Write("INSTALL.COM", "program");
        a.Write("README.TXT", "read me");
        a.Write("QXPACKS.EXE", "archive");
        drive.Write("COMMAND.COM", "interpreter");
        drive.Write("EXIST", UserData);
        sim::NextRun().drivers = {"EMMXXXX0", "MSCD001"};
        sim::NextRun().programs["A:\\QXPACKS.EXE"] = [](const std::string&) { std::ofstream(sim::HostPath("QX.DAT")) << "product"; };
        std::vector<std::string> fields = {"Done.", "1", "", "Y", copies ? "" : "QXPACKS.EXE", "", "", "31", "14", ""};
        harness::LoadProgramImage(harness::ConfiguredImage(fields));
        harness::Type(c.path + "\ry");
        auto aBefore = harness::Contents(a.path());

        ASSERT_TRUE(sim::StartProgram()) << sim::Machine().abort;
        EXPECT_STREQ(sim::Machine().abort, "");
        std::string out = sim::Output();
        bool installs = c.line.empty();
        EXPECT_EQ(out.find("Installation Completed!") != std::string::npos, installs) << out;
        EXPECT_EQ(harness::Contents(a.path()), aBefore);
        EXPECT_EQ(drive.Read("EXIST"), UserData);
        if (installs) {
            std::string target = c.path.substr(3);
            for (char& ch : target) ch = ch == '\\' ? '/' : ch;
            if (!target.empty()) target += "/";
            EXPECT_TRUE(drive.Exists(target + (copies ? "README.TXT" : "QX.DAT"))) << Commands();
            continue;
        }
        std::string expected = c.form ? FormMessage + "\r\n" + c.line + "\r\n" : "Installation Canceled!\r\n\r\n" + c.line + "\r\n";
        EXPECT_NE(out.find(expected), std::string::npos) << out;
        if (c.form) {
            EXPECT_EQ(Commands(), "");
            EXPECT_EQ(drive.List(), (std::vector<std::string>{"COMMAND.COM", "EXIST"}));
        }
        EXPECT_EQ(Commands().find("COPY"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, TypedPathTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name)) name += std::isalnum(uint8_t(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace
