// disk_check.cpp: what tells the disk of one step from another before it is brought over: the
// archive the command will run, or the list of files a copy will take.
#include "installer/installer.h"

namespace {

// The interpreter runs a name without an extension as the first of these it finds.
const char ProgramExtensions[][5] = {".COM", ".EXE", ".BAT"};
constexpr uint8_t AnyFile = HiddenFile | SystemFile;

constexpr uint16_t NameBytes = sizeof DirectoryEntry{}.name;
constexpr uint16_t RecordSize = NameBytes + 4;   // the name and the size

bool IsFile(const Text& path) {
    DirectoryEntry entry;
    return FindFirst(path, AnyFile, entry);
}

// The program the command line names: what stands before its first blank.
Text ProgramOf(const Text& command) {
    uint16_t end = 0;
    while (end < LengthOf(command) && command[end] != ' ' && command[end] != '\t') ++end;
    return LeftOf(command, int16_t(end));
}

bool HasExtension(const Text& path) {
    for (uint16_t i = LengthOf(path); i-- > 0;) {
        if (path[i] == '.') return true;
        if (path[i] == '\\' || path[i] == ':') return false;
    }
    return false;
}

Text RecordOf(const DirectoryEntry& entry) {
    uint8_t record[RecordSize] = {};
    for (uint16_t i = 0; i < NameBytes && entry.name[i]; ++i) record[i] = entry.name[i];
    for (uint16_t i = 0; i < 4; ++i) record[NameBytes + i] = uint8_t(entry.size >> (8 * i));
    return Text(record, RecordSize);
}

// No text is made while the records are compared, so their bytes stay put. A loop of its own:
// memcmp would join the program for this one use (52 bytes more).
bool SameRecord(const uint8_t* a, const uint8_t* b) {
    for (uint16_t i = 0; i < RecordSize; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

bool HoldsRecord(const Text& listing, const uint8_t* record) {
    for (uint16_t at = 0; at + RecordSize <= LengthOf(listing); at = uint16_t(at + RecordSize))
        if (SameRecord(listing.Bytes() + at, record)) return true;
    return false;
}

}  // namespace

bool ArchiveOnDisk(const Text& command) {
    Text program = ProgramOf(command);
    if (HasExtension(program)) return IsFile(program);
    for (const char* extension : ProgramExtensions)
        if (IsFile(Concat(program, extension))) return true;
    return false;
}

Text DiskListing(const Text& directory) {
    Text listing;
    DirectoryEntry entry;
    for (bool found = FindFirst(Concat(directory, "*.*"), 0, entry); found; found = FindNext(entry))
        listing = Concat(listing, RecordOf(entry));
    return listing;
}

// Names are unique in a directory, so the same length and every entry of one in the other is the
// same list, in whatever order DOS gives it.
bool SameListing(const Text& a, const Text& b) {
    if (LengthOf(a) != LengthOf(b)) return false;
    uint16_t at = 0;
    for (; at + RecordSize <= LengthOf(a); at = uint16_t(at + RecordSize))
        if (!HoldsRecord(b, a.Bytes() + at)) return false;
    return at == LengthOf(a);   // a listing the text space cut short ends in part of a record, which matches none
}
