// whole_file_test.cpp: the host tools' one reader: every byte of a file, and a file it cannot read
// an error that names it and why, as qxconf then refuses it.
#include "qxconf_run.h"
#include "tools/host/whole_file.h"

namespace {

using namespace qxconf_run;

TEST(WholeFile, ReadsEveryByteAndNamesWhatItCannotRead) {
    harness::Folder folder;
    const std::string bytes = std::string("MZ\0\x1A\xFF", 5) + Part('x', 200000);   // past a read's buffer
    folder.Write("ONE.BIN", bytes);
    folder.Write("EMPTY.BIN", "");
    EXPECT_TRUE(ReadWholeFile(folder.path() + "/ONE.BIN") == bytes);
    EXPECT_EQ(ReadWholeFile(folder.path() + "/EMPTY.BIN"), "");
    const struct {
        std::string path, reason;
    } unreadable[] = {
        {folder.path() + "/MISSING.BIN", "No such file or directory"},
        {folder.path(), "Is a directory"},
        {folder.path() + "/ONE.BIN/INSIDE", "Not a directory"},
    };
    for (const auto& c : unreadable) {
        try {
            ReadWholeFile(c.path);
            ADD_FAILURE() << c.path << " was read";
        } catch (const UnreadableFile& e) {
            EXPECT_EQ(std::string(e.what()), c.path + ": cannot be read: " + c.reason);
        }
    }
}

// A folder given for the program is no empty program file.
TEST_F(QxconfTest, AFolderGivenForTheProgramIsRefusedByItsName) {
    for (const char* command : {"show", "set"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> arguments = {command, work.path()};
        if (std::string(command) == "set") arguments.push_back("DiskCount=2");
        Result r = Qxconf(scratch, arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "qxconf: " + work.path() + ": cannot be read: Is a directory\n");
    }
}

}  // namespace
