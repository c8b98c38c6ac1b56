// target_path.h: whether a typed target path is one DOS can make and enter, and why not: one
// rule over plain bytes, for the program and for the distributor's tool alike.
#pragma once
#include <stdint.h>

#include "rules/dos_name.h"

enum class PathFault : uint8_t {
    None,
    Form,             // not a drive, a colon and a backslash
    DriveLetter,
    // A name's faults (rules/dos_name.h), in the rule's order.
    EmptyName,        // a trailing or doubled backslash
    DotName,          // . or ..
    NameShape,        // not 1 to 8 characters, then optionally a dot and 1 to 3
    NameCharacter,    // a byte that no DOS name holds, or one a command line would take apart
    DeviceName,
    TooLong,          // more than DOS can make current
    TooLongForCommand,
};

// The fault of the upper-case `path`, or None. `commandRoom` is how many bytes the command line
// that carries the path leaves for it.
PathFault TargetPathFault(const uint8_t* path, uint16_t length, uint16_t commandRoom);

// The fault of the upper-case default path the entry screen offers: none for the empty one, which
// offers nothing to edit; any other is a target path the run takes as it stands.
PathFault DefaultPathFault(const uint8_t* path, uint16_t length, uint16_t commandRoom);

// The line that names the fault, at most 66 characters and without a leading space; nullptr for
// None.
const char* PathFaultReason(PathFault fault);
