// Disks: free space without DOS prompts, directory creation and change, the current drive,
// removable disks, true names.
#include "harness.h"

namespace {

std::string Of(const Text& t) { return std::string(reinterpret_cast<const char*>(t.Bytes()), LengthOf(t)); }

class DiskTest : public harness::SimTest {
protected:
    harness::Folder c;
    void SetUp() override {
        harness::SimTest::SetUp();
        sim::NextRun().drives['C'] = {c.path()};
        sim::NextRun().currentDrive = 'C';
        sim::Reset();
    }
    int32_t Free(const char* drive) { return FreeBytes(Text(drive)); }
};

TEST_F(DiskTest, FreeBytesIsClusterSizeTimesFreeClusters) {
    struct Case { const char* drive; uint16_t sectors, bytes, clusters; int32_t expected; } cases[] = {
        {"C:", 4, 512, 1000, 2048000},
        {"c:", 4, 512, 1000, 2048000},
        {"C:", 64, 512, 65535, 2147450880},
        {"C:", 128, 512, 1000, 65536000},          // a 64 KB cluster does not wrap to 0
        {"C:", 128, 512, 65535, 2147483647},       // beyond the largest positive count: held there
        {"C:", 0xFFFE, 0xFFFF, 0xFFFF, 2147483647},
        {"", 2, 512, 10, 10240},                   // the current drive
        {"@:", 2, 512, 10, 10240},                 // 40h AND 1Fh is 0 too
        {"Q:", 4, 512, 1000, -1},                  // no such drive
    };
    for (const Case& k : cases) {
        sim::Drive& drive = sim::NextRun().drives['C'];
        drive.sectorsPerCluster = k.sectors;
        drive.bytesPerSector = k.bytes;
        drive.freeClusters = k.clusters;
        RunError = 7;
        EXPECT_EQ(Free(k.drive), k.expected) << k.drive << ' ' << k.sectors << 'x' << k.bytes << 'x' << k.clusters;
        EXPECT_EQ(RunError, 7);
    }
}

TEST_F(DiskTest, UnreadyFloppyGivesMinusOneWithoutAPromptAndRestoresTheVector) {
    harness::Folder a;
    sim::NextRun().drives['A'] = {a.path(), false};
    const uint16_t offset = sim::Word(0, 0x90), segment = sim::Word(0, 0x92);
    EXPECT_EQ(Free("A:"), -1);
    EXPECT_EQ(sim::Machine().criticalErrors, 1u);   // through the program's handler, not DOS's prompt
    EXPECT_EQ(sim::Word(0, 0x90), offset);
    EXPECT_EQ(sim::Word(0, 0x92), segment);

    // The mark is reset at every query: a good drive afterwards reads normally.
    EXPECT_EQ(Free("C:"), 2048000);
    EXPECT_EQ(sim::Word(0, 0x90), offset);
    EXPECT_EQ(sim::Word(0, 0x92), segment);
}

TEST_F(DiskTest, DirectoryCallsAnswerAndLeaveDosCodesInRunError) {
    c.Write("QX/OLD/F.TXT", "x");
    struct Case { bool (*call)(const Text&); const char* path; int16_t error; } cases[] = {
        {MakeDir, "C:\\NEW", 0},
        {MakeDir, "C:\\QX", 5},             // exists already
        {MakeDir, "C:\\", 5},
        {MakeDir, "C:\\NONE\\SUB", 3},      // no parent
        {MakeDir, "Q:\\X", 3},              // no such drive
        {ChangeDir, "C:\\NONE", 3},
        {ChangeDir, "C:\\QX\\OLD\\F.TXT", 3},
        {ChangeDir, "C:\\QX\\OLD", 0},
    };
    for (const Case& k : cases) {
        RunError = 99;
        EXPECT_EQ(k.call(Text(k.path)), k.error == 0) << k.path;
        EXPECT_EQ(RunError, k.error) << k.path;
    }
    EXPECT_TRUE(c.Exists("NEW"));
    EXPECT_EQ(sim::CurrentDirectory(), "C:\\QX\\OLD");
    EXPECT_EQ(harness::ReadFile(c.path() + "/QX/OLD/F.TXT"), "x");
}

TEST_F(DiskTest, ChangeDirKeepsTheCurrentDriveAndNamesTheDriveOfItsPath) {
    harness::Folder d;
    sim::NextRun().drives['D'] = {d.path()};
    d.Write("SUB/F", "");
    ChangeDir(Text("D:\\SUB"));
    EXPECT_EQ(RunError, 0);
    EXPECT_EQ(sim::CurrentDirectory(), "C:\\");
    EXPECT_STREQ(sim::Machine().currentDirectory['D' - 'A'], "SUB");
}

TEST_F(DiskTest, ChangeDriveSaysWhetherTheDriveIsCurrentThen) {
    harness::Folder d;
    sim::NextRun().drives['D'] = {d.path()};
    struct Case { const char* drive; bool made; char current; } cases[] = {
        {"D", true, 'D'},
        {"c:\\QX", true, 'C'},    // only the letter counts, in either case
        {"Q:", false, 'C'},        // no such drive: the current one stays
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ChangeDrive(Text(k.drive)), k.made) << k.drive;
        EXPECT_EQ(Of(CurrentDrive()), std::string(1, k.current)) << k.drive;
    }
}

TEST_F(DiskTest, DriveIsRemovableAsDosTellsIt) {
    harness::Folder a, d;
    sim::NextRun().drives['A'] = {a.path()};
    sim::NextRun().drives['A'].removable = true;
    sim::NextRun().drives['D'] = {d.path()};
    sim::NextRun().drives['D'].removable = true;
    struct Case { const char* drive; uint8_t dosMajor; int16_t removable; } cases[] = {
        {"A:", 6, 1}, {"D:", 6, 1}, {"C:", 6, 0}, {"c", 6, 0},
        {"Q:", 6, -1},   // no such drive
        {"A:", 2, -1},   // DOS 2 has no such call
    };
    for (const Case& k : cases) {
        sim::NextRun().dosMajor = k.dosMajor;
        EXPECT_EQ(DriveIsRemovable(Text(k.drive)), k.removable) << k.drive << " under DOS " << int(k.dosMajor);
    }
}

TEST_F(DiskTest, PathsAreCutTo79BytesBeforeDos) {
    c.Write("QX/F", "");
    // "C:", 37 "\." and "\QX" make 79 bytes, the last of them a directory's own name; the rest would
    // name a directory that does not exist.
    std::string path = "C:";
    for (int i = 0; i < 37; ++i) path += "\\.";
    path += "\\QX";
    ASSERT_EQ(path.size(), 79u);
    path += "\\NONE\\AND\\MORE\\BYTES";
    ChangeDir(Text(path.c_str()));
    EXPECT_EQ(RunError, 0);
    EXPECT_EQ(sim::CurrentDirectory(), "C:\\QX");
}

// One directory however it is spelled: a trailing dot, "." and "..", lower case, a SUBST drive.
TEST_F(DiskTest, TrueNameIsThePathAsDosResolvesIt) {
    harness::Folder e;
    sim::NextRun().drives['E'] = {e.path()};
    sim::NextRun().subst['E'] = "C:\\QX";
    struct Case { const char* path; const char* resolved; } cases[] = {
        {"C:\\QX.", "C:\\QX"},
        {"c:\\qx\\..\\QX\\.", "C:\\QX"},
        {"QX", "C:\\QX"},               // from the current directory
        {"E:\\", "C:\\QX"},
        {"E:\\SUB.", "C:\\QX\\SUB"},
        {"C:\\", "C:\\"},
        {"Q:\\X", ""},                  // no such drive
    };
    for (const Case& k : cases) EXPECT_EQ(Of(TrueName(Text(k.path))), k.resolved) << k.path;
    sim::NextRun().dosMajor = 2;           // no 60h to ask
    EXPECT_EQ(Of(TrueName(Text("C:\\QX"))), "");
}

}  // namespace
