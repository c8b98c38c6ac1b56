// Targets that are the directory the files come from under another spelling, lie inside it, or
// stand on the drive the later disks go into: refused in both modes before anything is written,
// every drive left as it was.
#include <filesystem>
#include <fstream>

#include "harness.h"
#include "platform/sim/services.h"

namespace {

struct Case {
    const char* name;
    std::string programPath;   // where the program was started from
    std::string typed;
    std::string line;          // the line behind 'Installation Canceled!', "" when it installs
    const char* disks = "1";
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string InSource = " ERROR!  The target lies where the files come from.";
const std::string OnDisksDrive = " ERROR!  The target is on the drive of the disks.";

// The user copied the disk to C:\QX and runs it there; E: is SUBST for C:\QX.
const Case Cases[] = {
    {"SUBST drive as the target", "C:\\QX\\INSTALL.COM", "E:\\", InSource},
    {"started from the SUBST drive", "E:\\INSTALL.COM", "C:\\QX", InSource},
    {"below the source", "C:\\QX\\INSTALL.COM", "C:\\QX\\SUB", InSource},
    {"distribution disk", "A:\\INSTALL.COM", "A:\\", InSource},
    {"the disks' drive", "A:\\INSTALL.COM", "A:\\QX", OnDisksDrive, "2"},
    {"the copied disks' drive", "C:\\QX\\INSTALL.COM", "C:\\GAME", OnDisksDrive, "2"},
    // A name that only begins like the source's is another directory.
    {"beside the source", "C:\\QX\\INSTALL.COM", "C:\\QXA", ""},
};

class TargetApartTest : public harness::SimTest, public ::testing::WithParamInterface<Case> {};

TEST_P(TargetApartTest, RefusedBeforeAnythingIsWritten) {
    const Case& k = GetParam();
    for (bool copies : {true, false}) {
        SCOPED_TRACE(copies ? "copy mode" : "archive mode");
        harness::Folder a, c;
        harness::FreshSetup();
        sim::Setup& setup = sim::NextRun();
        setup.drives['A'] = {a.path()};
        setup.drives['C'] = {c.path()};
        setup.drives['E'] = {c.path() + "/QX"};
        setup.subst['E'] = "C:\\QX";
        setup.programPath = k.programPath;
        for (const std::string& disk : {std::string(""), std::string("QX/")})
            for (const char* name : {"INSTALL.COM", "README.TXT", "QXPACKS.EXE"}) (disk.empty() ? a : c).Write(disk + name, name);
        c.Write("COMMAND.COM", "interpreter");
        c.Write("QXPACKS.EXE", "archive");   // an archive runs from the source drive's root
        for (const char* from : {"A:\\QXPACKS.EXE", "C:\\QXPACKS.EXE", "E:\\QXPACKS.EXE"})
            setup.programs[from] = [](const std::string&) { std::ofstream(sim::HostPath("QX.DAT")) << "product"; };
        harness::LoadProgramImage(harness::ConfiguredImage({"Done.", k.disks, "", "", copies ? "" : "QXPACKS.EXE", "", "", "31", "14", ""}));
        harness::Type(k.typed + "\ry");
        auto aBefore = harness::Contents(a.path()), cBefore = harness::Contents(c.path());

        ASSERT_TRUE(sim::StartProgram()) << sim::Machine().abort;
        EXPECT_STREQ(sim::Machine().abort, "");
        std::string out = sim::Output();
        EXPECT_EQ(harness::Contents(a.path()), aBefore);
        if (!k.line.empty()) {
            EXPECT_NE(out.find("Installation Canceled!\r\n\r\n" + k.line + "\r\n"), std::string::npos) << out;
            EXPECT_EQ(harness::Contents(c.path()), cBefore);
            EXPECT_EQ(sim::Machine().commandCount, 0u);
            continue;
        }
        EXPECT_NE(out.find("Installation Completed!"), std::string::npos) << out;
        EXPECT_TRUE(c.Exists(k.typed.substr(3) + (copies ? "/README.TXT" : "/QX.DAT")));
    }
}

INSTANTIATE_TEST_SUITE_P(Places, TargetApartTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name)) name += std::isalnum(uint8_t(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace
