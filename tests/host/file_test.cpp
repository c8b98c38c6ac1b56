// file_test.cpp: the run-time's file services on a simulated drive: create, read a buffer, seek and
// size, date and time, attributes, delete, devices, and what each answers for a file that cannot be
// reached.
#include <sys/stat.h>

#include "harness.h"

namespace {

using harness::Folder;

class FileTest : public harness::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        harness::WorkOnDriveC(drive, [](const sim::FileWrite&) { return true; });   // any file of the drive
    }

    bool HostReadOnly(const std::string& name) const {
        struct stat st {};
        return stat((drive.path() + "/" + name).c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
    }

    Folder drive;
};

TEST_F(FileTest, CreateMakesAnEmptyFileOpenForBothDirections) {
    drive.Write("OLD.DAT", "old bytes");
    struct Case {
        const char* name;
        bool created;
    } cases[] = {{"NEW.DAT", true}, {"OLD.DAT", true}, {"NODIR\\NEW.DAT", false}, {"Q:\\NEW.DAT", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t handle = 0;
        ASSERT_EQ(CreateFile(c.name, 0, handle), c.created);
        if (!c.created) continue;
        EXPECT_EQ(drive.Read(c.name), "");
        uint32_t size = 1;
        EXPECT_TRUE(FileSize(handle, size));
        EXPECT_EQ(size, 0u);
        EXPECT_TRUE(CloseFile(handle));
        EXPECT_FALSE(CloseFile(handle)) << "a closed handle is no handle";
    }
}

TEST_F(FileTest, ReadFillsTheBufferAndSaysHowMuchAtTheEnd) {
    drive.Write("DATA.BIN", "0123456789");
    uint16_t handle, read = 0;
    ASSERT_TRUE(OpenFile("DATA.BIN", ReadAccess | DenyWrite, handle));
    uint32_t position;
    ASSERT_TRUE(SeekFile(handle, 4, position));
    char buffer[8] = {};
    EXPECT_TRUE(ReadFile(handle, buffer, sizeof buffer, read));
    EXPECT_EQ(std::string(buffer, read), "456789");
    EXPECT_TRUE(ReadFile(handle, buffer, sizeof buffer, read));
    EXPECT_EQ(read, 0) << "at the end";
    uint16_t other;
    EXPECT_FALSE(OpenFile("DATA.BIN", WriteAccess, other)) << "denied while it is open";
    EXPECT_FALSE(WriteFile(handle, buffer, 1)) << "opened for reading only";
    EXPECT_TRUE(CloseFile(handle));
    EXPECT_FALSE(OpenFile("NONE.BIN", ReadAccess, handle));
    EXPECT_FALSE(OpenFile("DATA.BIN", 0x03, handle)) << "no such direction";
}

TEST_F(FileTest, DateAndTimeReachTheFile) {
    drive.Write("DATED.TXT", "x");
    uint16_t handle;
    ASSERT_TRUE(OpenFile("DATED.TXT", ReadAccess, handle));
    const uint16_t time = 13 << 11 | 45 << 5 | 30 / 2, date = (1994 - 1980) << 9 | 7 << 5 | 21;
    EXPECT_TRUE(SetFileTime(handle, time, date));
    EXPECT_TRUE(CloseFile(handle));
    struct stat st {};
    ASSERT_EQ(stat((drive.path() + "/DATED.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 774798330) << "1994-07-21 13:45:30";
    EXPECT_FALSE(SetFileTime(handle, time, date)) << "closed";
}

TEST_F(FileTest, AttributesAndDeleteByName) {
    drive.Write("KEEP.TXT", "k");
    drive.Write("GONE.TXT", "g");
    EXPECT_TRUE(SetFileAttributes("KEEP.TXT", ReadOnlyFile | ArchiveFile));
    EXPECT_TRUE(HostReadOnly("KEEP.TXT"));
    EXPECT_FALSE(DeleteFile("KEEP.TXT")) << "read-only";
    uint16_t handle;
    EXPECT_FALSE(CreateFile("KEEP.TXT", 0, handle)) << "read-only";
    EXPECT_TRUE(SetFileAttributes("KEEP.TXT", ArchiveFile));
    EXPECT_FALSE(HostReadOnly("KEEP.TXT"));
    EXPECT_FALSE(SetFileAttributes("NONE.TXT", ArchiveFile));

    EXPECT_TRUE(DeleteFile("GONE.TXT"));
    EXPECT_FALSE(drive.Exists("GONE.TXT"));
    EXPECT_FALSE(DeleteFile("GONE.TXT")) << "already gone";

    ASSERT_TRUE(CreateFile("LOCKED.TXT", ReadOnlyFile, handle));
    EXPECT_TRUE(CloseFile(handle));
    EXPECT_TRUE(HostReadOnly("LOCKED.TXT"));
    EXPECT_EQ(drive.List(), (std::vector<std::string>{"KEEP.TXT", "LOCKED.TXT"}));
}

// DOS's own devices and an installed driver's, in any directory and with any extension; files,
// directories and names that do not open are none.
TEST_F(FileTest, DevicesAreWhatDosSaysTheyAre) {
    sim::NextRun().drivers.push_back("EMMXXXX0");
    drive.Write("FILE.TXT", "f");
    drive.Write("DIR/F", "");
    struct Case { const char* name; bool device; } cases[] = {
        {"NUL", true}, {"C:\\DIR\\CON.TXT", true}, {"EMMXXXX0", true}, {"C:\\EMMXXXX0.TXT", true},
        {"FILE.TXT", false}, {"DIR", false}, {"NONE", false}, {"EMMXXXX", false},
    };
    for (const Case& k : cases) EXPECT_EQ(IsDeviceName(k.name), k.device) << k.name;
    uint16_t handle;
    ASSERT_TRUE(OpenFile("FILE.TXT", ReadAccess, handle));
    EXPECT_EQ(handle, sim::FirstFileHandle) << "every handle IsDeviceName took is closed";
}

// Hidden and system files keep their bits, and a search finds them only when it asks.
TEST_F(FileTest, HiddenAndSystemFilesAreFoundWhenAskedFor) {
    drive.Write("PLAIN.TXT", "p");
    drive.Write("HIDDEN.TXT", "h");
    sim::NextRun().attributes["C:\\HIDDEN.TXT"] = HiddenFile;
    uint16_t handle;
    ASSERT_TRUE(CreateFile("SYSTEM.SYS", SystemFile, handle));
    EXPECT_TRUE(CloseFile(handle));
    auto found = [](uint8_t attributes) {
        std::vector<std::string> names;
        DirectoryEntry entry;
        for (bool more = FindFirst(Text("*.*"), attributes, entry); more; more = FindNext(entry))
            names.push_back(reinterpret_cast<const char*>(entry.name));
        return names;
    };
    EXPECT_EQ(found(0), std::vector<std::string>{"PLAIN.TXT"});
    EXPECT_EQ(found(HiddenFile), (std::vector<std::string>{"HIDDEN.TXT", "PLAIN.TXT"}));
    EXPECT_EQ(found(HiddenFile | SystemFile), (std::vector<std::string>{"HIDDEN.TXT", "PLAIN.TXT", "SYSTEM.SYS"}));
    EXPECT_TRUE(SetFileAttributes("HIDDEN.TXT", ArchiveFile));
    EXPECT_EQ(found(0), (std::vector<std::string>{"HIDDEN.TXT", "PLAIN.TXT"}));
}

// Each call answers whether DOS did it and leaves why in RunError: DOS's code, 61 for a write that
// moved less, 0 after a success; a lookup's own end of search is not its outcome.
TEST_F(FileTest, EachCallAnswersAndLeavesItsOutcomeInRunError) {
    drive.Write("DATA.BIN", "0123456789");
    static uint16_t handle;
    static DirectoryEntry entry;
    struct Case {
        const char* label;
        bool (*call)();
        bool answer;
        int16_t error;
        sim::Fault fault = {};
    } cases[] = {
        {"open of a missing file", [] { return OpenFile("NONE.BIN", ReadAccess, handle); }, false, 2},
        {"open in a missing directory", [] { return OpenFile("NODIR\\A.BIN", ReadAccess, handle); }, false, 3},
        {"close of no handle", [] { return CloseFile(0x55); }, false, 6},
        {"delete of a missing file", [] { return DeleteFile("NONE.BIN"); }, false, 2},
        {"open of a file", [] { return OpenFile("DATA.BIN", ReadWriteAccess, handle); }, true, 0},
        {"short write", [] { return WriteFile(handle, "AB", 2); }, false, ErrorShortWrite,
         {0x40, sim::AnyHandle, 0, 1, sim::ShortTransfer, 1}},
        {"write refused", [] { return WriteFile(handle, "AB", 2); }, false, 5, {0x40, sim::AnyHandle, 0, 1, 5}},
        {"whole write", [] { return WriteFile(handle, "AB", 2); }, true, 0},
        {"close", [] { return CloseFile(handle); }, true, 0},
        {"lookup of a file", [] { return FindEntry(Text("DATA.BIN"), 0, entry); }, true, 0},
        {"search that finds nothing", [] { return FindFirst(Text("*.XYZ"), 0, entry); }, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sim::NextRun().fault = c.fault;
        sim::Machine().faultCalls = 0;   // each case's fault counts its own calls
        RunError = 99;
        EXPECT_EQ(c.call(), c.answer);
        EXPECT_EQ(RunError, c.error);
    }
}

}  // namespace
