// disk_check.cpp: what tells the disk of one step from another before it is brought over (the
// archive the command will run, or the list of files a copy will take), and what tells afterwards
// that a copy arrived.
#include "installer/installer.h"

namespace {

// The interpreter runs a name without an extension as the first of these it finds.
const char ProgramExtensions[][5] = {".COM", ".EXE", ".BAT"};
constexpr uint8_t AnyFile = HiddenFile | SystemFile;

constexpr uint16_t NameBytes = sizeof DirectoryEntry{}.name;
constexpr uint16_t RecordSize = NameBytes + 4;   // the name and the size
// A listing is a text, and a text space holds at most 32,768 bytes: at + RecordSize stays within 16 bits.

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

// A program DOS loads by its header (MZ, or ZM) is whole when the file holds the image the
// header gives: bytes 2 to 5, those of the last 512-byte page (0 for a full one) and the pages.
bool ImageFits(const uint8_t* header, uint32_t fileSize) {
    if (!((header[0] == 'M' && header[1] == 'Z') || (header[0] == 'Z' && header[1] == 'M'))) return true;
    uint16_t lastPage = uint16_t(header[2] | uint16_t(header[3]) << 8), pages = uint16_t(header[4] | uint16_t(header[5]) << 8);
    uint32_t image = uint32_t(pages) * 512 - (lastPage ? 512 - (lastPage & 511) : 0);
    return pages == 0 || image <= fileSize;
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
// memcmp would join the program for this one use, and cost more than the loop.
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

Text ArchiveProgram(const Text& command) {
    Text program = ProgramOf(command);
    if (HasExtension(program)) return IsFile(program) ? program : Text();
    for (const char* extension : ProgramExtensions) {
        Text file = Concat(program, extension);
        if (IsFile(file)) return file;
    }
    return Text();
}

Text ArgumentsOf(const Text& command) {
    uint16_t programLength = LengthOf(ProgramOf(command));
    return MidOf(command, int16_t(programLength + 1), int16_t(LengthOf(command) - programLength));
}

bool ProgramIsWhole(const Text& path) {
    constexpr uint16_t HeaderBytes = 6;
    uint8_t header[HeaderBytes] = {};
    Text name = Concat(path, CharOf(0));
    uint16_t handle, read;
    // What DOS cannot open it will not start either, and says so itself.
    if (!OpenFile(reinterpret_cast<const char*>(name.Bytes()), ReadAccess, handle)) return true;
    uint32_t size;
    bool whole = ReadFile(handle, header, HeaderBytes, read) && FileSize(handle, size) && ImageFits(header, size);
    CloseFile(handle);
    return whole;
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

Text NotArrived(const Text& listing, const Text& directory, uint16_t shown, uint16_t& count) {
    Text names;
    count = 0;
    for (uint16_t at = 0; at + RecordSize <= LengthOf(listing); at = uint16_t(at + RecordSize)) {
        uint8_t record[RecordSize];   // the listing's bytes move as texts are made
        for (uint16_t i = 0; i < RecordSize; ++i) record[i] = listing[uint16_t(at + i)];
        uint16_t nameLength = 0;
        while (nameLength < NameBytes && record[nameLength]) ++nameLength;
        Text name(record, nameLength);
        DirectoryEntry entry;
        if (FindFirst(Concat(directory, name), 0, entry) && SameRecord(RecordOf(entry).Bytes(), record)) continue;
        if (count++ < shown) names = Concat(Concat(Concat(names, " "), name), "\r\n");
    }
    return names;
}
