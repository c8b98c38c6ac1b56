// target_path.cpp: the rule a typed target path must meet before anything on a disk changes.
#include "rules/target_path.h"

namespace {

constexpr uint16_t DriveAndColon = 2;
constexpr uint8_t NameFaultsFrom = uint8_t(PathFault::EmptyName) - uint8_t(NameFault::Empty);
static_assert(uint8_t(PathFault::DeviceName) - uint8_t(NameFault::Device) == NameFaultsFrom, "the name faults in the rule's order");
constexpr uint16_t DirectoryLimit = 64;   // what DOS keeps as a current directory, the backslash included

// By fault from Form on, in the order of PathFault, each ended by 00h.
constexpr char Reasons[] =
    "The path begins with a drive letter, a colon and a backslash." "\0"
    "The drive must be a letter from A to Z." "\0"
    "A name is missing between backslashes or at the end." "\0"
    "The names . and .. are not allowed in the path." "\0"
    "Each name is 1 to 8 characters, optionally a dot and 1 to 3." "\0"
    "Names hold no spaces, control keys or + , ; = [ ] / \" * ? : < > |" "\0"
    "A name is one DOS keeps for a device, such as CON, NUL or COM1." "\0"
    "The path passes the 64 characters DOS takes behind the drive." "\0"
    "The path is too long for the copy command." "\0";

constexpr uint8_t CountEnds(const char* run, uint16_t length) {
    uint8_t ends = 0;
    for (uint16_t i = 0; i < length; ++i) ends = uint8_t(ends + (run[i] == 0));
    return ends;
}
static_assert(CountEnds(Reasons, sizeof Reasons - 1) == uint8_t(PathFault::TooLongForCommand), "a line for each fault");

// The name behind `name` in a run of zero-terminated names.
const char* NextName(const char* name) {
    while (*name++) {
    }
    return name;
}

// A name's fault as the path's: the rule's faults stand in PathFault from EmptyName on, in order.
PathFault NameFaultOf(const uint8_t* name, uint16_t length) {
    NameFault fault = DosNameFault(name, length);
    return fault == NameFault::None ? PathFault::None : PathFault(uint8_t(fault) + NameFaultsFrom);
}

}  // namespace

PathFault TargetPathFault(const uint8_t* path, uint16_t length, uint16_t commandRoom) {
    if (length < 3 || path[1] != ':' || path[2] != '\\') return PathFault::Form;
    if (path[0] < 'A' || path[0] > 'Z') return PathFault::DriveLetter;
    // The root itself is the one path that may end in a backslash.
    for (uint16_t from = 3; from < length || (from == length && length > 3);) {
        uint16_t end = from;
        while (end < length && path[end] != '\\') ++end;
        PathFault fault = NameFaultOf(path + from, uint16_t(end - from));
        if (fault != PathFault::None) return fault;
        from = uint16_t(end + 1);
    }
    if (length - DriveAndColon > DirectoryLimit) return PathFault::TooLong;
    if (length > commandRoom) return PathFault::TooLongForCommand;
    return PathFault::None;
}

PathFault DefaultPathFault(const uint8_t* path, uint16_t length, uint16_t commandRoom) {
    return length == 0 ? PathFault::None : TargetPathFault(path, length, commandRoom);
}

const char* PathFaultReason(PathFault fault) {
    if (fault == PathFault::None) return nullptr;
    const char* reason = Reasons;
    for (uint8_t f = uint8_t(PathFault::Form); f < uint8_t(fault); ++f) reason = NextName(reason);
    return reason;
}
