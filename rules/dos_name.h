// dos_name.h: the one rule of what DOS holds as a name: a file's or a directory's name, each of a
// path's names, and a volume label. Over plain bytes, for the DOS programs and the host tools alike.
#pragma once
#include <stdint.h>

// Why DOS cannot hold a name; the order is the typed target path's (rules/target_path.h).
enum class NameFault : uint8_t {
    None,
    Empty,
    Dots,        // . or ..
    Shape,       // not a name of 1 to 8 characters, then optionally a dot and an extension of 1 to 3
    Character,   // a byte that DOS refuses in a name
    Device,      // a device's name, with or without an extension
};

// The fault of the upper-case `name`. Bytes from 80h up are the code page's characters, which DOS
// holds; a host tool refuses them itself, since it cannot tell which character a host name meant.
NameFault DosNameFault(const uint8_t* name, uint16_t length);

// Why, as a host tool tells it behind the name; nullptr for None.
const char* NameFaultReason(NameFault fault);

// Whether DOS refuses the byte in a name (besides the dot, which parts a name from its extension).
bool RefusedInName(uint8_t c);

// The devices DOS opens for a name with any extension, in any directory: each ended by 00h, the
// empty name behind the last ends the list.
extern const char DeviceNames[];
// Whether the first `length` bytes of `name` are a device's name in the list (DOS may know more:
// a driver's device is asked of DOS itself, IsDeviceName).
bool InDeviceList(const uint8_t* name, uint16_t length);

// Whether the upper-case `label` is a volume label DOS holds: 1 to 11 of a name's characters or
// spaces, no dot, not beginning with a space.
bool IsDosLabel(const uint8_t* label, uint16_t length);
constexpr uint16_t LabelLimit = 11;
