// archive_name.cpp: which archive names the installation run starts as meant on every disk.
#include "rules/archive_name.h"

namespace {

constexpr uint16_t LongestCommandName = 8 + 1 + 3;
constexpr uint16_t LongestDiskNumber = 5;   // a 16-bit count's digits
// What the command interpreter runs; a name without an extension it tries as each of them.
const char ProgramExtensions[] = "EXE\0COM\0BAT\0";

uint16_t WithNumber(const uint8_t* name, uint16_t length, int16_t number, uint8_t* to) {
    for (uint16_t i = 0; i < length; ++i) to[i] = name[i];
    uint8_t digits[LongestDiskNumber];
    uint16_t count = 0;
    for (uint16_t n = uint16_t(number); n > 0; n = uint16_t(n / 10)) digits[count++] = uint8_t('0' + n % 10);
    while (count > 0) to[length++] = digits[--count];
    return length;
}

}  // namespace

ArchiveCheck CheckArchiveName(const uint8_t* name, uint16_t length, int16_t disks) {
    ArchiveCheck check = {ArchiveFault::None, NameFault::None, 0};
    if (length == 0) return check;
    uint16_t dot = 0;
    while (dot < length && name[dot] != '.') ++dot;
    bool numbered = disks > 1;
    if (numbered && dot < length) {
        check.fault = ArchiveFault::Extension;
        return check;
    }
    // The last disk's name first: its number is the longest. Each is asked of the device list,
    // since a number may make one (COM1, LPT2).
    for (int16_t disk = numbered ? disks : 0; disk >= 0; --disk) {
        uint8_t command[LongestCommandName + LongestDiskNumber];
        NameFault fault = length > LongestCommandName ? NameFault::Shape : DosNameFault(command, WithNumber(name, length, disk, command));
        if (fault != NameFault::None) return {ArchiveFault::Name, fault, disk};
        if (!numbered || disk == 1) break;
    }
    if (dot == length) return check;
    for (const char* extension = ProgramExtensions; *extension; extension += 4)
        if (length - dot - 1 == 3 && name[dot + 1] == extension[0] && name[dot + 2] == extension[1] && name[dot + 3] == extension[2])
            return check;
    check.fault = ArchiveFault::Program;
    return check;
}

const char* ArchiveFaultReason(const ArchiveCheck& check) {
    static const char* const reasons[] = {
        nullptr,
        "With several disks the disk number goes behind: no extension.",
        "The archive is a DOS name of 1 to 8 characters, disk number too.",
        "The archive is a program: .EXE, .COM, .BAT or no extension.",
    };
    static_assert(sizeof reasons / sizeof reasons[0] == uint8_t(ArchiveFault::Program) + 1, "a reason for each fault");
    if (check.name == NameFault::Device) return "That is the name of a DOS device, which DOS would open instead.";
    return reasons[uint8_t(check.fault)];
}
