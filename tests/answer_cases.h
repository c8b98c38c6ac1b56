// answer_cases.h: the numbers setup asks again for and qxconf refuses, one table that the tests of
// both callers of the shared rule run.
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
        {DiskCount, "", false},
        {DiskCount, "2 ", false},
        {DiskCount, "TWO", false},
        {SpaceNeeded, "0", true},
        {SpaceNeeded, "2147483647", true},
        {SpaceNeeded, "2147483648", false},
        {SpaceNeeded, "3000000000", false},   // wraps negative: every drive would pass
        {SpaceNeeded, "4294967297", false},   // wraps to 1
        {SpaceNeeded, "-1", false},
        {SpaceNeeded, "5E5", false},
        {ScreenColor, "0", true},             // taken as 7
        {ScreenColor, "255", true},
        {ScreenColor, "256", false},          // the byte 00h: black on black
        {ScreenColor, "512", false},
        {ScreenColor, "17", false},           // blue on blue
        {ScreenColor, "145", false},          // blinking blue on blue
        {ScreenColor, "-1", false},
        {HiliteColor, "14", true},
        {HiliteColor, "119", false},          // light grey on light grey
        {HiliteColor, "", false},
    };
    return cases;
}

}  // namespace answer_cases
