// target_path.cpp: the rule a typed target path must meet before anything on a disk changes.
#include "installer/target_path.h"

namespace {

constexpr uint16_t DriveAndColon = 2;
constexpr uint16_t DirectoryLimit = 64;   // what DOS keeps as a current directory, the backslash included
constexpr uint16_t BaseLimit = 8, ExtensionLimit = 3;

// Besides control bytes: what DOS refuses in a name, and what the interpreter takes as a
// separator, a switch, a concatenation or a redirection inside a command line.
const char RefusedInNames[] = " +,;=[]/\"*?:<>|";

// One after the other, each ended by 00h; the empty name behind the last ends the list.
const char DeviceNames[] = "CON\0PRN\0AUX\0NUL\0COM1\0COM2\0COM3\0COM4\0LPT1\0LPT2\0LPT3\0CLOCK$\0";

// By fault from Form on, in the order of PathFault, each ended by 00h.
constexpr char Reasons[] =
    "The path begins with a drive letter, a colon and a backslash." "\0"
    "The drive must be a letter from A to Z." "\0"
    "A name is missing between backslashes or at the end." "\0"
    "The names . and .. are not allowed in the path." "\0"
    "Each name is 1 to 8 characters, optionally a dot and up to 3." "\0"
    "Names hold no spaces, control keys or + , ; = [ ] / \" * ? : < > |" "\0"
    "A name is a device: CON, PRN, AUX, NUL, COM1-4, LPT1-3 or CLOCK$." "\0"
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

bool Refused(uint8_t c) {
    if (c < 0x20 || c == 0x7F) return true;
    for (const char* r = RefusedInNames; *r; ++r)
        if (c == uint8_t(*r)) return true;
    return false;
}

bool SameWord(const uint8_t* name, uint16_t length, const char* word) {
    uint16_t i = 0;
    for (; i < length && word[i]; ++i)
        if (name[i] != uint8_t(word[i])) return false;
    return i == length && word[i] == 0;
}

// A device answers to its name with any extension.
bool IsDevice(const uint8_t* name, uint16_t baseLength) {
    for (const char* device = DeviceNames; *device; device = NextName(device))
        if (SameWord(name, baseLength, device)) return true;
    return false;
}

PathFault NameFault(const uint8_t* name, uint16_t length) {
    if (length == 0) return PathFault::EmptyName;
    if (length <= 2 && name[0] == '.' && name[length - 1] == '.') return PathFault::DotName;   // . or ..
    uint16_t dot = length, dots = 0;
    for (uint16_t i = 0; i < length; ++i) {
        if (name[i] == '.') {
            if (dots++ == 0) dot = i;
        } else if (Refused(name[i])) {
            return PathFault::NameCharacter;
        }
    }
    uint16_t extension = dot == length ? 0 : uint16_t(length - dot - 1);
    if (dots > 1 || dot == 0 || dot > BaseLimit || extension > ExtensionLimit) return PathFault::NameShape;
    if (IsDevice(name, dot)) return PathFault::DeviceName;
    return PathFault::None;
}

}  // namespace

PathFault TargetPathFault(const uint8_t* path, uint16_t length, uint16_t commandRoom) {
    if (length < 3 || path[1] != ':' || path[2] != '\\') return PathFault::Form;
    if (path[0] < 'A' || path[0] > 'Z') return PathFault::DriveLetter;
    // The root itself is the one path that may end in a backslash.
    for (uint16_t from = 3; from < length || (from == length && length > 3);) {
        uint16_t end = from;
        while (end < length && path[end] != '\\') ++end;
        PathFault fault = NameFault(path + from, uint16_t(end - from));
        if (fault != PathFault::None) return fault;
        from = uint16_t(end + 1);
    }
    if (length - DriveAndColon > DirectoryLimit) return PathFault::TooLong;
    if (length > commandRoom) return PathFault::TooLongForCommand;
    return PathFault::None;
}

const char* PathFaultReason(PathFault fault) {
    if (fault == PathFault::None) return nullptr;
    const char* reason = Reasons;
    for (uint8_t f = uint8_t(PathFault::Form); f < uint8_t(fault); ++f) reason = NextName(reason);
    return reason;
}
