// archive_name.cpp: which archive names the installation run starts as meant on every disk.
#include "rules/archive_name.h"

namespace {

constexpr uint16_t LongestCommandName = 8 + 1 + 3;
constexpr uint16_t ExtensionLength = 4;   // the dot and three letters

uint16_t WithNumber(const uint8_t* name, uint16_t length, int16_t disk, int16_t disks, uint8_t* to) {
    for (uint16_t i = 0; i < length; ++i) to[i] = name[i];
    uint8_t digits[LongestDiskNumber];
    uint16_t count = DiskNumberDigits(disk, disks, digits);
    for (uint16_t i = 0; i < count; ++i) to[length++] = digits[i];
    return length;
}

bool EndsIn(const uint8_t* name, uint16_t length, const char* extension) {
    if (length < ExtensionLength) return false;
    const uint8_t* end = name + (length - ExtensionLength);
    for (uint16_t i = 0; i < ExtensionLength; ++i)
        if (end[i] != uint8_t(extension[i])) return false;
    return true;
}

}  // namespace

const char ProgramExtensions[ProgramExtensionCount][5] = {".COM", ".EXE", ".BAT"};

uint8_t ProgramExtensionOf(const uint8_t* name, uint16_t length) {
    uint8_t e = 0;
    while (e < ProgramExtensionCount && !EndsIn(name, length, ProgramExtensions[e])) ++e;
    return e;
}

uint16_t DiskNumberDigits(int16_t disk, int16_t disks, uint8_t (&digits)[LongestDiskNumber]) {
    if (disks < 2) return 0;
    uint16_t count = 0;
    for (uint16_t n = uint16_t(disk); n > 0; n = uint16_t(n / 10)) ++count;
    uint16_t at = count;
    for (uint16_t n = uint16_t(disk); n > 0; n = uint16_t(n / 10)) digits[--at] = uint8_t('0' + n % 10);
    return count;
}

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
        NameFault fault = length > LongestCommandName ? NameFault::Shape : DosNameFault(command, WithNumber(name, length, disk, disks, command));
        if (fault != NameFault::None) return {ArchiveFault::Name, fault, disk};
        if (!numbered || disk == 1) break;
    }
    // A DOS name holds one dot at most: the extension is what ends it.
    if (dot < length && ProgramExtensionOf(name, length) == ProgramExtensionCount) check.fault = ArchiveFault::Program;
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
