// entry_name.cpp: turns an entry's name into a DOS path inside the current directory, refusing any
// name that would reach outside it, name a device, not be a DOS name at all or take the name of
// one of the extractor's own files.
#include "extractor/extractor.h"
#include "rules/dos_name.h"

namespace {

bool IsSeparator(uint8_t c) { return c == '/' || c == '\\'; }

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c; }

// The extractor's problem for each of the rule's faults, in NameFault's order.
const NameProblem ProblemOfFault[] = {NameAccepted, NameNotDos, NameHasDots, NameNotDos, NameNotDos, NameIsDevice};
static_assert(sizeof ProblemOfFault == uint8_t(NameFault::Device) + 1, "a problem for each fault");

// A name of a path, up to its end or the next backslash, against a whole name.
bool SameName(const char* a, const char* b) {
    while (*a && *a != '\\' && *a == *b) ++a, ++b;
    return (*a == 0 || *a == '\\') && *b == 0;
}

}  // namespace

bool IsExtractorsOwnName(const char* name) {
    return SameName(name, TemporaryName) || SameName(name, AsideName) || SameName(name, ReleaseRecord);
}

bool InExtractorsOwnPlace(const char* path) {
    const char *last = path, *folder = nullptr;
    for (const char* c = path; *c; ++c)
        if (*c == '\\') folder = last, last = c + 1;
    return IsExtractorsOwnName(last) || (folder && IsExtractorsOwnName(folder));
}

NameProblem DosPathOf(const uint8_t* name, uint16_t length, char (&path)[LongestPath + 1], bool& isDirectory) {
    path[0] = 0;
    // A leading "./" names the current directory, as unzip takes it; "./" alone is that directory.
    bool fromHere = false;
    for (; length >= 2 && name[0] == '.' && IsSeparator(name[1]); name += 2, length -= 2) fromHere = true;
    if (fromHere && length == 0) return isDirectory = true, NameAccepted;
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
        NameProblem problem = ProblemOfFault[uint8_t(DosNameFault(reinterpret_cast<const uint8_t*>(path + from), uint16_t(i - from)))];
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
