// target_place.cpp: a directory told by itself rather than by its names, which SUBST, a second
// mount of one folder, JOIN or a network drive make many; and the target made current by DOS.
#include "installer/target_place.h"

namespace {

// QXPROBE0.$$$ to QXPROBE9.$$$: a name of ours that no product or user is likely to hold, and
// which is never made where any of the directories holds it already.
const char ProbeName[] = "QXPROBE0.$$$";
constexpr uint16_t ProbeDigit = 7;
constexpr uint8_t ProbeTries = 10;
constexpr uint16_t PathRoom = 80;   // what DOS takes as a path, with its 00h
constexpr uint16_t DirectoryRoom = PathRoom - sizeof ProbeName - 1;

char probePath[PathRoom];

// The probe of `digit` in `directory`, a backslash between where the directory ends in none.
const char* ProbeIn(const Text& directory, uint8_t digit) {
    uint16_t length = LengthOf(directory) < DirectoryRoom ? LengthOf(directory) : DirectoryRoom;
    const uint8_t* from = directory.Bytes();
    uint16_t at = 0;
    for (; at < length; ++at) probePath[at] = char(from[at]);
    if (at == 0 || probePath[at - 1] != '\\') probePath[at++] = '\\';
    for (uint16_t i = 0; i < sizeof ProbeName; ++i) probePath[at + i] = ProbeName[i];
    probePath[at + ProbeDigit] = char('0' + digit);
    return probePath;
}

// DOS finds the name's attributes, a hidden file's and a directory's too, in the directory itself,
// where a search could read a listing that another name of the directory keeps apart (DOSBox keeps
// one per drive).
bool Holds(const Text& directory, uint8_t digit) {
    uint8_t attributes;
    return GetFileAttributes(ProbeIn(directory, digit), attributes);
}

bool AnyHolds(const Text* directories, uint16_t count, uint8_t digit) {
    for (uint16_t i = 0; i < count; ++i)
        if (Holds(directories[i], digit)) return true;
    return false;
}

}  // namespace

Place ProbePlace(const Text& target, const Text* sources, uint16_t count, Text& probe) {
    uint8_t digit = 0;
    while (digit < ProbeTries && (Holds(target, digit) || AnyHolds(sources, count, digit))) ++digit;
    uint16_t handle;
    if (digit == ProbeTries || !CreateFile(ProbeIn(target, digit), 0, handle)) return Place::Unwritable;
    CloseFile(handle);
    bool same = AnyHolds(sources, count, digit);
    if (DeleteFile(ProbeIn(target, digit))) return same ? Place::Same : Place::Apart;
    probe = Text(probePath);
    return Place::ProbeKept;
}

bool IsRemovable(const Text& drive) {
    int16_t removable = DriveIsRemovable(drive);
    return removable < 0 ? drive[0] <= 'B' : removable == 1;
}

bool MakeCurrent(const Text& path) { return ChangeDrive(path) && ChangeDir(path); }
