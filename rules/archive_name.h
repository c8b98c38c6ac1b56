// archive_name.h: the one rule of an archive name the installation run starts as meant: the name
// of each disk's archive (with the disk number behind it when there are several) a program the
// command interpreter finds by that name, and no device. Over plain bytes, for setup and qxconf.
#pragma once
#include <stdint.h>

#include "rules/dos_name.h"

// What the command interpreter runs, in the order it tries them for a name without an extension;
// a batch file, the last, it runs itself.
constexpr uint8_t ProgramExtensionCount = 3;
extern const char ProgramExtensions[ProgramExtensionCount][5];   // ".COM", ".EXE", ".BAT"
constexpr uint8_t BatchExtension = 2;
// Which of them the upper-case `name` ends in, or ProgramExtensionCount for none.
uint8_t ProgramExtensionOf(const uint8_t* name, uint16_t length);

// The digits the run puts behind the archive's name for disk `disk` of `disks`: none where there
// is one disk (fewer than 2), else the disk number in decimal. Returns how many it wrote.
constexpr uint16_t LongestDiskNumber = 5;   // a 16-bit count's digits
uint16_t DiskNumberDigits(int16_t disk, int16_t disks, uint8_t (&digits)[LongestDiskNumber]);

enum class ArchiveFault : uint8_t {
    None,
    Extension,   // several disks: the disk number would go behind the extension
    Name,        // a disk's command name is no DOS name, or a device's
    Program,     // an extension the command interpreter runs no program by
};

struct ArchiveCheck {
    ArchiveFault fault;
    NameFault name;   // with Name: why
    int16_t disk;     // with Name: the disk whose command name it is, 0 when there is one disk
};

// The upper-case `name` as the archive of each of `disks` disks (fewer than 2: one, unnumbered).
// The empty name is the copy mode, which runs no archive.
ArchiveCheck CheckArchiveName(const uint8_t* name, uint16_t length, int16_t disks);

// The sentence setup says it with, at most 66 characters; nullptr for None.
const char* ArchiveFaultReason(const ArchiveCheck& check);
