// entry_name_test.cpp: which entry names the extractor writes, to which DOS path, and why it
// refuses the others.
#include <gtest/gtest.h>

#include <string>

#include "extractor/extractor.h"

void PrintTo(NameProblem problem, std::ostream* out) { *out << int(problem); }

namespace {

TEST(EntryName, OnlyDosPathsInsideTheCurrentDirectory) {
    const struct {
        std::string name;
        NameProblem problem;
        const char* path;   // when accepted
        bool directory;
    } cases[] = {
        {"README.TXT", NameAccepted, "README.TXT", false},
        {"readme.txt", NameAccepted, "README.TXT", false},
        {"DATA/LEVEL1/MAP.DAT", NameAccepted, "DATA\\LEVEL1\\MAP.DAT", false},
        {"DATA\\MAP", NameAccepted, "DATA\\MAP", false},
        {"DATA/SUB/", NameAccepted, "DATA\\SUB", true},
        {"A!#$%&'(.)-@", NameAccepted, "A!#$%&'(.)-@", false},
        {"\x82T\xC9.\x99", NameAccepted, "\x82T\xC9.\x99", false},
        {"CONFIG.SYS", NameAccepted, "CONFIG.SYS", false},
        {"COM5", NameAccepted, "COM5", false},
        {"", NameEmpty, "", false},
        {"/", NameEmpty, "", true},
        {"./A.TXT", NameAccepted, "A.TXT", false},
        {"././DATA/MAP", NameAccepted, "DATA\\MAP", false},
        {"./", NameAccepted, "", true},
        {"./../X", NameHasDots, "", false},
        {"./C:X", NameHasDrive, "", false},
        {"/X", NameAbsolute, "", false},
        {"\\X", NameAbsolute, "", false},
        {"C:\\X", NameHasDrive, "", false},
        {"C:X", NameHasDrive, "", false},
        {"A/C:X", NameHasDrive, "", false},
        {"..\\X", NameHasDots, "", false},
        {"../X", NameHasDots, "", false},
        {"A/../../X", NameHasDots, "", false},
        {"A/./X", NameHasDots, "", false},
        {"..", NameHasDots, "", false},
        {"A//X", NameNotDos, "", false},
        {"LONGFILENAME.TXT", NameNotDos, "", false},
        {"FILE.TEXT", NameNotDos, "", false},
        {"FILE.", NameNotDos, "", false},
        {".PROFILE", NameNotDos, "", false},
        {"A.B.C", NameNotDos, "", false},
        {"TWO WORDS", NameNotDos, "", false},
        {"A+B", NameNotDos, "", false},
        {"A*", NameNotDos, "", false},
        {std::string("A\0B", 3), NameNotDos, "", false},
        {"CON", NameIsDevice, "", false},
        {"con.txt", NameIsDevice, "", false},
        {"DATA/NUL", NameIsDevice, "", false},
        {"PRN/X", NameIsDevice, "", false},
        {"AUX", NameIsDevice, "", false},
        {"COM1.DAT", NameIsDevice, "", false},
        {"LPT3", NameIsDevice, "", false},
        {"CLOCK$", NameIsDevice, "", false},
        {"DIRECTRY/SUBDIREC/FILENAME.EXT/DIRECTRY/SUBDIREC/FILENAME.EXT/AB", NameTooLong, "", false},
    };
    for (const auto& c : cases) {
        char path[LongestPath + 1];
        bool directory = !c.directory;
        NameProblem problem = DosPathOf(reinterpret_cast<const uint8_t*>(c.name.data()), uint16_t(c.name.size()), path, directory);
        EXPECT_EQ(problem, c.problem) << c.name;
        EXPECT_STREQ(path, c.path) << c.name;
        EXPECT_EQ(directory, c.directory) << c.name;
    }
}

TEST(EntryName, TheLongestPathFitsItsBufferExactly) {
    std::string name = "DIRECTRY/SUBDIREC/FILENAME.EXT/DIRECTRY/SUBDIREC/FILENAME.EXT/A";
    ASSERT_EQ(name.size(), LongestPath);
    char path[LongestPath + 1];
    bool directory;
    EXPECT_EQ(DosPathOf(reinterpret_cast<const uint8_t*>(name.data()), uint16_t(name.size()), path, directory), NameAccepted);
    EXPECT_EQ(std::string(path).size(), LongestPath);
}

}  // namespace
