// answer_cases.h: the answers setup asks again for and qxconf refuses, tables that the tests of
// both callers of the shared rules run.
#pragma once
#include <string>
#include <vector>

#include "rules/config_block.h"

namespace answer_cases {

struct Case {
    Field field;
    std::string value;
    bool taken;
};

// The reason both give for a number of the field they refuse.
inline std::string Reason(Field field) {
    return field == DiskCount     ? "The number of disks is a number from 1 to 99."
           : field == SpaceNeeded ? "The space needed is a number of bytes up to 2147483647."
                                  : "A colour is a number up to 255, the text unlike the background.";
}

inline const std::vector<Case>& All() {
    static const std::vector<Case> cases = {
        {DiskCount, "1", true},
        {DiskCount, "99", true},
        {DiskCount, "0", false},
        {DiskCount, "100", false},
        {DiskCount, "-1", false},          // the run would ask for no disk and complete
        {DiskCount, "40000", false},       // read as a negative 16-bit count
        {DiskCount, "", true},              // read as one disk
        {DiskCount, "2 ", false},
        {DiskCount, "TWO", false},
        {SpaceNeeded, "0", true},
        {SpaceNeeded, "2147483647", true},
        {SpaceNeeded, "2147483648", false},
        {SpaceNeeded, "3000000000", false},   // wraps negative: every drive would pass
        {SpaceNeeded, "4294967297", false},   // wraps to 1
        {SpaceNeeded, "-1", false},
        {SpaceNeeded, "5E5", false},
        {SpaceNeeded, "", true},              // read as 0: no check
        {ScreenColor, "0", true},             // taken as 7
        {ScreenColor, "255", true},
        {ScreenColor, "256", false},          // the byte 00h: black on black
        {ScreenColor, "512", false},
        {ScreenColor, "17", false},           // blue on blue
        {ScreenColor, "145", false},          // blinking blue on blue
        {ScreenColor, "-1", false},
        {ScreenColor, "", true},              // read as 7
        {HiliteColor, "14", true},
        {HiliteColor, "119", false},          // light grey on light grey
        {HiliteColor, "", true},
    };
    return cases;
}

// Archive names with a disk count: whether both take them, and if not, setup's sentence and what
// qxconf's refusal says behind the field's name and value.
struct ArchiveCase {
    std::string name, disks;
    const char* setupSays;    // nullptr: taken
    const char* qxconfSays;
};

inline const std::vector<ArchiveCase>& ArchiveNames() {
    static const char* const extension = "With several disks the disk number goes behind: no extension.";
    static const char* const device = "That is the name of a DOS device, which DOS would open instead.";
    static const char* const noName = "The archive is a DOS name of 1 to 8 characters, disk number too.";
    static const char* const noProgram = "The archive is a program: .EXE, .COM, .BAT or no extension.";
    static const std::vector<ArchiveCase> cases = {
        {"QXPACKS.EXE", "1", nullptr, nullptr},
        {"QXPACKS", "9", nullptr, nullptr},
        {"DATA.BAT", "", nullptr, nullptr},
        {"", "2", nullptr, nullptr},              // copy mode
        {"QXPACKS.EXE", "2", extension, "has an extension, but with 2 disks"},   // QXPACKS.EXE1 found as QXPACKS.EXE
        {"CON", "1", device, "as CON is the name of a DOS device"},
        {"con.exe", "1", device, "as CON.EXE is the name of a DOS device"},
        {"COM", "2", device, "as COM2 is the name of a DOS device"},
        {"LPT", "4", device, "as LPT3 is the name of a DOS device"},   // LPT4 is none, LPT3 one
        {"QXPACKS", "10", noName, "as QXPACKS10 is no DOS name"},
        {"A:QX", "1", noName, "as A:QX holds a character DOS refuses"},
        {"SETUP.TXT", "1", noProgram, "is no program the command interpreter runs"},
    };
    return cases;
}

// Answers whose bytes decide whether setup stores them as typed (fields 2 to 10 in capitals, as
// stored); qxconf judges a program's value by the same rule, and sets a given one of ASCII only.
struct StoredCase {
    Field field;
    std::string value;
    bool stored;
};

inline const std::vector<StoredCase>& StoredAnswers() {
    static const std::vector<StoredCase> cases = {
        {CompletionMessage, "Done.", true},
        {CompletionMessage, "Caf\x82, cr\x8Ame.", true},               // code page 437's letters
        {CompletionMessage, "\xC9\xCD\xBB Done \xDB\xB2\xB1\xB0", true},   // its frame and shades
        {CompletionMessage, "Say \"hi\"", false},
        {CompletionMessage, "a\xB3z", false},
        {CompletionMessage, "tab\there", false},
        {CompletionMessage, "bell\x07", false},
        {CompletionMessage, "del\x7F", false},
        {DefaultPath, "", true},                                        // nothing offered at the prompt
        {DefaultPath, "C:\\CAF\x82", true},                             // DOS holds the code page's letters in names
    };
    return cases;
}

// DiskCount values, the count the run takes from them (low 16 bits, 0 as 1; below 1 no disk) and,
// with ArchiveName DATA, its last disk's archive command name.
struct DiskCountCase {
    std::string value;
    int16_t disks;
    std::string last;
};

inline const std::vector<DiskCountCase>& DiskCounts() {
    static const std::vector<DiskCountCase> cases = {
        {"1", 1, "DATA"},       {"3", 3, "DATA3"},   {"12", 12, "DATA12"}, {"0", 1, "DATA"},
        {"", 1, "DATA"},        {"X", 1, "DATA"},    {"65538", 2, "DATA2"},  // its low 16 bits
        {"-2", -2, ""},         {"40000", -25536, ""},
    };
    return cases;
}

inline bool IsAscii(const std::string& value) {
    for (unsigned char c : value)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace answer_cases
