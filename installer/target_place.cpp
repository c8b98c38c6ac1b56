// target_place.cpp: a directory told by itself rather than by its names, which SUBST, a second
// mount of one folder, JOIN or a network drive make many; and the target made current by DOS.
#include "installer/target_place.h"

namespace {

// QXPROBE0.$$$ to QXPROBE9.$$$: a name of ours that no product or user is likely to hold, and
// which is never made where any of the directories holds it already.
const char ProbeName[] = "QXPROBE0.$$$";
constexpr uint16_t ProbeDigit = 7;
constexpr uint8_t ProbeTries = 10;
constexpr uint8_t AnyEntry = HiddenFile | SystemFile | DirectoryFile;

Text AsDirectory(const Text& path) {
    uint16_t length = LengthOf(path);
    return length > 0 && path[uint16_t(length - 1)] == '\\' ? path : Concat(path, "\\");
}

// The path of `name` in `directory`, ending in 00h for DOS: its bytes stay put until the next text is made.
Text DosPath(const Text& directory, const Text& name) { return Concat(Concat(AsDirectory(directory), name), CharOf(0)); }
const char* Bytes(const Text& dosPath) { return reinterpret_cast<const char*>(dosPath.Bytes()); }

// Whether the directory holds the name: a search finds a hidden file or a directory, and an open a
// file that another name of the directory made (DOSBox keeps a listing per drive, which an open
// of the file does not need).
bool Holds(const Text& directory, const Text& name) {
    DirectoryEntry entry;
    if (FindFirst(Concat(AsDirectory(directory), name), AnyEntry, entry)) return true;
    uint16_t handle;
    if (!OpenFile(Bytes(DosPath(directory, name)), ReadAccess, handle)) return false;
    CloseFile(handle);
    return true;
}

bool AnyHolds(const Text* directories, uint16_t count, const Text& name) {
    for (uint16_t i = 0; i < count; ++i)
        if (Holds(directories[i], name)) return true;
    return false;
}

// The first name of the tries that neither the target nor a source holds, or the empty text.
Text FreeName(const Text& target, const Text* sources, uint16_t count) {
    for (uint8_t digit = 0; digit < ProbeTries; ++digit) {
        Text name = Concat(Concat(LeftOf(ProbeName, ProbeDigit), CharOf(int16_t('0' + digit))), ProbeName + ProbeDigit + 1);
        if (!Holds(target, name) && !AnyHolds(sources, count, name)) return name;
    }
    return Text();
}

}  // namespace

Place ProbePlace(const Text& target, const Text* sources, uint16_t count, Text& probe) {
    Text name = FreeName(target, sources, count);
    probe = Concat(AsDirectory(target), name);
    uint16_t handle;
    if (LengthOf(name) == 0 || !CreateFile(Bytes(DosPath(target, name)), 0, handle)) return Place::Unwritable;
    CloseFile(handle);
    bool same = AnyHolds(sources, count, name);
    if (!DeleteFile(Bytes(DosPath(target, name)))) return Place::ProbeKept;
    return same ? Place::Same : Place::Apart;
}

bool IsRemovable(const Text& drive) {
    int16_t removable = DriveIsRemovable(drive);
    return removable < 0 ? drive[0] <= 'B' : removable == 1;
}

bool MakeCurrent(const Text& path) {
    if (CompareText(CurrentDrive(), LeftOf(path, 1)) != 0 && !ChangeDrive(path)) return false;
    ChangeDir(path);
    return RunError == 0 && CompareText(CurrentDirectoryPath(), path) == 0;
}
