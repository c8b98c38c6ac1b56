// answer_numbers.cpp: which numbers the installation run reads as meant, and which colours show.
#include "rules/answer_numbers.h"

#define DIGITS_OF(n) #n
#define DIGITS(n) DIGITS_OF(n)

namespace {

const char DisksReason[] = "The number of disks is a number from 1 to " DIGITS(MOST_DISKS) ".";
const char SpaceReason[] = "The space needed is a number of bytes up to " DIGITS(MOST_SPACE_NEEDED) ".";
const char ColourReason[] = "A colour is a number up to " DIGITS(HIGHEST_COLOUR) ", the text unlike the background.";

constexpr uint8_t ForegroundBits = 0x0F, BackgroundBits = 0x07, BackgroundShift = 4;
constexpr uint8_t ZeroColourTakenAs = 7;

// Digits alone up to `highest`; none reads as 0, as the run reads an empty field. No highest
// passes MOST_SPACE_NEEDED, so a value above a tenth of it cannot take another digit, and the
// value never wraps on its way.
bool NumberUpTo(const uint8_t* digits, uint16_t length, uint32_t highest, uint32_t& value) {
    value = 0;
    for (uint16_t i = 0; i < length; ++i) {
        uint8_t digit = uint8_t(digits[i] - '0');
        if (digit > 9 || value > MOST_SPACE_NEEDED / 10) return false;
        value = value * 10 + digit;
        if (value > highest) return false;
    }
    return true;
}

}  // namespace

int16_t DiskCountOf(int32_t parsed) {
    int16_t count = int16_t(parsed);
    return count == 0 ? 1 : count;
}

const char* DiskCountFault(const uint8_t* value, uint16_t length) {
    uint32_t disks;
    // 0 would be read as one disk too, but no one means 0 for that; the empty field is the default.
    return NumberUpTo(value, length, MOST_DISKS, disks) && (disks > 0 || length == 0) ? nullptr : DisksReason;
}

const char* SpaceNeededFault(const uint8_t* value, uint16_t length) {
    uint32_t bytes;
    return NumberUpTo(value, length, MOST_SPACE_NEEDED, bytes) ? nullptr : SpaceReason;
}

const char* ColourFault(const uint8_t* value, uint16_t length) {
    uint32_t number;
    if (!NumberUpTo(value, length, HIGHEST_COLOUR, number)) return ColourReason;
    uint8_t attribute = number ? uint8_t(number) : ZeroColourTakenAs;
    return (attribute & ForegroundBits) != (attribute >> BackgroundShift & BackgroundBits) ? nullptr : ColourReason;
}
