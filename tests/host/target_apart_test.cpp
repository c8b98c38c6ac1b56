// Targets that are the directory the files come from under another name (SUBST, a second mount of
// one folder), stand on the removable drive the disks come from, or only lie inside or beside the
// source: refused before anything is written, or installed, in both modes, and every file of every
// drive kept.
#include <filesystem>
#include <fstream>

#include "harness.h"
#include "platform/sim/services.h"

namespace {

namespace fs = std::filesystem;

struct Case {
    const char* name;
    std::string programPath;   // where the program was started from, "" as under DOS 2
    std::string typed;
    std::string copyLine;      // the line behind 'Installation Canceled!', "" when it installs
    std::string archiveLine;
    void (*adjust)() = nullptr;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string InSource = " ERROR!  The target lies where the files come from.";
const std::string OnDisksDrive = " ERROR!  The target is on the drive of the disks.";

// DOS itself makes E: stand for C:\QX and says so in true names; DOSBox mounts the folder again,
// and each letter keeps its own names.
void Subst() { sim::NextRun().subst['E'] = "C:\\QX"; }
void Dos2FromC() {
    sim::NextRun().dosMajor = 2;
    sim::NextRun().currentDrive = 'C';
}
void Dos2FromA() { sim::NextRun().dosMajor = 2; }
// E: stands for the floppy's root, which only its true name tells.
void SubstOfFloppy() {
    sim::NextRun().drives['E'].folder = sim::NextRun().drives['A'].folder;
    sim::NextRun().subst['E'] = "A:\\";
}
// A drive past B: whose disk comes out, as DOS tells by its IOCTL (a Zip drive).
void RemovableD() { sim::NextRun().drives['D'].removable = true; }

// Drive A: is a floppy, C: a hard disk, D: a second hard disk, E: the folder C:\QX again.
const Case Cases[] = {
    {"SUBST drive as the target", "C:\\QX\\INSTALL.COM", "E:\\", InSource, InSource, Subst},
    {"started from the SUBST drive", "E:\\INSTALL.COM", "C:\\QX", InSource, InSource, Subst},
    {"second mount as the target", "C:\\QX\\INSTALL.COM", "E:\\", InSource, InSource},
    {"started from a second mount", "E:\\INSTALL.COM", "C:\\QX", InSource, InSource},
    {"the distribution disk", "A:\\INSTALL.COM", "A:\\", InSource, InSource},
    {"a folder of the disks' floppy", "A:\\INSTALL.COM", "A:\\QX", OnDisksDrive, OnDisksDrive},
    {"the floppy's root from a folder of it", "A:\\SETUP\\INSTALL.COM", "A:\\", OnDisksDrive, OnDisksDrive},
    {"a removable drive told by DOS", "D:\\INSTALL.COM", "D:\\QX", OnDisksDrive, OnDisksDrive, RemovableD},
    {"a folder of the floppy by its SUBST drive", "A:\\INSTALL.COM", "E:\\QX", OnDisksDrive, OnDisksDrive, SubstOfFloppy},
    {"DOS 2 on the floppy", "", "A:\\QX", OnDisksDrive, OnDisksDrive, Dos2FromA},
    // The archive runs from the root of the program's drive: the root is where its files come from.
    {"the fixed root from a folder of it", "C:\\SETUP\\INSTALL.COM", "C:\\", "", InSource},
    // A folder inside the source, or beside it, loses nothing.
    {"a folder inside the source", "C:\\QX\\INSTALL.COM", "C:\\QX\\SUB", "", ""},
    {"from the root of a fixed drive", "C:\\INSTALL.COM", "C:\\QX", "", ""},
    {"DOS 2 from the root of a fixed drive", "", "C:\\QX", "", "", Dos2FromC},
    {"beside the source", "C:\\QX\\INSTALL.COM", "C:\\QXA", "", ""},
    {"a fixed drive told by DOS", "D:\\INSTALL.COM", "D:\\QX", "", ""},
};

class TargetApartTest : public harness::SimTest, public ::testing::WithParamInterface<Case> {};

TEST_P(TargetApartTest, RefusedBeforeAnythingIsWrittenOrInstalled) {
    const Case& k = GetParam();
    for (bool copies : {true, false}) {
        SCOPED_TRACE(copies ? "copy mode" : "archive mode");
        harness::Folder a, c, d;
        harness::FreshSetup();
        sim::Setup& setup = sim::NextRun();
        setup.drives['A'] = {a.path()};
        setup.drives['A'].removable = true;
        setup.drives['C'] = {c.path()};
        setup.drives['D'] = {d.path()};
        setup.drives['E'] = {c.path() + "/QX"};
        setup.programPath = k.programPath;
        if (k.adjust) k.adjust();
        c.Write("COMMAND.COM", "interpreter");
        c.Write("USER.DOC", "the user's");
        fs::create_directories(c.path() + "/QX");
        // The distribution where the program stands, its archive in the root of that drive.
        std::string program = k.programPath.empty() ? std::string(1, setup.currentDrive) + ":\\INSTALL.COM" : k.programPath;
        std::string source = sim::HostPath(program.substr(0, program.rfind('\\') + 1));
        fs::create_directories(source);
        std::ofstream(source + "/INSTALL.COM") << "program";
        std::ofstream(source + "/README.TXT") << "the disk's own";
        std::ofstream(sim::HostPath(program.substr(0, 3)) + "/QXPACKS.EXE") << "archive";
        // It writes where it runs, over a README.TXT of the source were it to run there.
        for (const char* drive : {"A", "C", "D", "E"})
            setup.programs[std::string(drive) + ":\\QXPACKS.EXE"] = [](const std::string&) {
                std::ofstream(sim::HostPath("README.TXT")) << "the product's";
                std::ofstream(sim::HostPath("QX.DAT")) << "product";
            };
        harness::LoadProgramImage(harness::ConfiguredImage({"Done.", "1", "", "", copies ? "" : "QXPACKS.EXE", "", "", "31", "14", ""}));
        harness::Type(k.typed + "\ry");
        std::map<std::string, std::map<std::string, std::string>> before;
        for (const harness::Folder* f : {&a, &c, &d}) before[f->path()] = harness::Contents(f->path());

        ASSERT_TRUE(sim::StartProgram()) << sim::Machine().abort;
        EXPECT_STREQ(sim::Machine().abort, "");
        std::string out = sim::Output();
        const std::string& line = copies ? k.copyLine : k.archiveLine;
        for (const harness::Folder* f : {&a, &c, &d}) {
            auto after = harness::Contents(f->path());
            for (const auto& [name, bytes] : before[f->path()]) EXPECT_EQ(after[name], bytes) << name << " lost or changed";
            for (const auto& [name, bytes] : after) EXPECT_EQ(name.find("QXPROBE"), std::string::npos) << name << " left";
            if (!line.empty()) {
                EXPECT_EQ(after, before[f->path()]) << "written before the refusal";
            }
        }
        if (!line.empty()) {
            EXPECT_NE(out.find("Installation Canceled!\r\n\r\n" + line + "\r\n"), std::string::npos) << out;
            EXPECT_EQ(sim::Machine().commandCount, 0u);
            continue;
        }
        EXPECT_NE(out.find("Installation Completed!"), std::string::npos) << out;
        std::string target = sim::HostPath(k.typed);
        EXPECT_EQ(harness::ReadFile(target + (copies ? "/README.TXT" : "/QX.DAT")), copies ? "the disk's own" : "product");
    }
}

// The file that tells the directories apart takes a name that none of them holds, hidden or not,
// and leaves the user's files of such names as they were.
TEST_F(TargetApartTest, TheTestFileTakesANameNoDirectoryHolds) {
    for (bool copies : {true, false}) {
        SCOPED_TRACE(copies ? "copy mode" : "archive mode");
        harness::Folder a, c;
        harness::FreshSetup();
        sim::Setup& setup = sim::NextRun();
        setup.drives['A'] = {a.path()};
        setup.drives['C'] = {c.path()};
        a.Write("INSTALL.COM", "program");
        a.Write("QXPACKS.EXE", "archive");
        a.Write("QXPROBE1.$$$", "the disk's");
        c.Write("COMMAND.COM", "interpreter");
        c.Write("QX/QXPROBE0.$$$", "the user's");
        fs::create_directories(c.path() + "/QX/QXPROBE2.$$$");
        setup.attributes["C:\\QX\\QXPROBE0.$$$"] = HiddenFile;
        setup.programs["A:\\QXPACKS.EXE"] = [](const std::string&) { std::ofstream(sim::HostPath("QX.DAT")) << "product"; };
        harness::LoadProgramImage(harness::ConfiguredImage({"Done.", "1", "", "", copies ? "" : "QXPACKS.EXE", "", "", "31", "14", ""}));
        harness::Type("C:\\QX\ry");
        ASSERT_TRUE(sim::StartProgram()) << sim::Machine().abort;
        EXPECT_NE(sim::Output().find("Installation Completed!"), std::string::npos) << sim::Output();
        EXPECT_EQ(a.Read("QXPROBE1.$$$"), "the disk's");
        EXPECT_EQ(c.Read("QX/QXPROBE0.$$$"), "the user's");
        EXPECT_EQ(c.List("QX/QXPROBE2.$$$"), std::vector<std::string>{});
        EXPECT_FALSE(c.Exists("QX/QXPROBE3.$$$"));
        EXPECT_FALSE(a.Exists("QXPROBE3.$$$"));
    }
}

INSTANTIATE_TEST_SUITE_P(Places, TargetApartTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name)) name += std::isalnum(uint8_t(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace
