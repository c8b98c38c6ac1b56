// entry_name.cpp: turns an entry's name into a DOS path inside the current directory, refusing any
// name that would reach outside it, name a device or not be a DOS name at all.
#include "extractor/extractor.h"

namespace {

// DOS opens these devices for a name with any extension, in any directory.
const char* const DeviceNames[] = {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4",
                                   "LPT1", "LPT2", "LPT3", "CLOCK$", "CONFIG$"};

bool IsSeparator(uint8_t c) { return c == '/' || c == '\\'; }

// Letters and digits, the punctuation DOS allows in names, and every byte from 80h up.
bool IsNameCharacter(uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80) return true;
    for (const char* p = "!#$%&'()-@^_`{}~"; *p; ++p)
        if (c == uint8_t(*p)) return true;
    return false;
}

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c; }

bool SameName(const char* name, uint16_t length, const char* device) {
    uint16_t i = 0;
    for (; i < length && device[i]; ++i)
        if (name[i] != device[i]) return false;
    return i == length && !device[i];
}

// The component path[from, to), already upper-cased.
NameProblem ProblemOfComponent(const char* path, uint16_t from, uint16_t to) {
    uint16_t length = uint16_t(to - from);
    const char* name = path + from;
    if ((length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.')) return NameHasDots;
    uint16_t dot = 0;
    while (dot < length && name[dot] != '.') ++dot;
    uint16_t extension = dot < length ? uint16_t(length - dot - 1) : 0;
    if (dot == 0 || dot > 8 || (dot < length && (extension == 0 || extension > 3))) return NameNotDos;
    for (uint16_t i = 0; i < length; ++i)
        if (i != dot && !IsNameCharacter(uint8_t(name[i]))) return NameNotDos;
    for (const char* device : DeviceNames)
        if (SameName(name, dot, device)) return NameIsDevice;
    return NameAccepted;
}

}  // namespace

NameProblem DosPathOf(const uint8_t* name, uint16_t length, char (&path)[LongestPath + 1], bool& isDirectory) {
    path[0] = 0;
    isDirectory = length > 0 && IsSeparator(name[length - 1]);
    if (isDirectory) --length;
    if (length == 0) return NameEmpty;
    if (IsSeparator(name[0])) return NameAbsolute;
    for (uint16_t i = 0; i < length; ++i)
        if (name[i] == ':') return NameHasDrive;
    if (length > LongestPath) return NameTooLong;
    uint16_t from = 0;
    for (uint16_t i = 0; i <= length; ++i) {
        if (i < length && !IsSeparator(name[i])) {
            path[i] = char(Upper(name[i]));
            continue;
        }
        NameProblem problem = i == from ? NameNotDos : ProblemOfComponent(path, from, i);
        if (problem != NameAccepted) {
            path[0] = 0;
            return problem;
        }
        path[i] = '\\';
        from = uint16_t(i + 1);
    }
    path[length] = 0;
    return NameAccepted;
}
