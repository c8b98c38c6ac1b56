// disk.cpp: free space without DOS prompts, directory creation and change, the current drive, and
// searches of a directory.
#include "runtime/internal.h"

namespace {

constexpr uint16_t CriticalErrorVector = 0x24 * 4;
constexpr uint16_t InvalidDrive = 0xFFFF;
constexpr uint16_t DosNameLimit = 79;

volatile uint8_t criticalErrorMark;

struct DosName {
    uint8_t bytes[DosNameLimit + 1];
};

// The first 79 bytes of the path, unchanged, and a 00h.
void CopyDosName(const Text& path, DosName& name) {
    uint16_t length = LengthOf(path) < DosNameLimit ? LengthOf(path) : DosNameLimit;
    const uint8_t* from = path.Bytes();
    for (uint16_t i = 0; i < length; ++i) name.bytes[i] = from[i];
    name.bytes[length] = 0;
}

bool DirectoryCall(uint8_t function, const Text& path) {
    DosName name;
    CopyDosName(path, name);
    Registers r = DosRequest(function);
    r.dx = NearOffset(name.bytes);
    CallDos(r);
    return DosOutcome(r);
}

// DOS writes a search's results into the disk transfer area: the program's own for the length of
// one call, the one it had (the PSP's, for its command tail) given back behind it.
constexpr uint16_t FoundAttributes = 0x15, FoundTime = 0x16, FoundDate = 0x18, FoundSize = 0x1A, FoundName = 0x1E;
struct TransferArea {
    uint8_t bytes[43];
};
// It holds a search's own state between FindFirst and FindNext, so it is not the shared work area.
TransferArea transferArea;

// Makes the search call `r` with `area` as the transfer area.
void CallInArea(Registers& r, TransferArea& area) {
    Registers saved = DosResult(0x2F);
    Registers set = DosRequest(0x1A);
    set.dx = NearOffset(area.bytes);
    CallDos(set);
    CallDos(r);
    set = DosRequest(0x1A);
    set.ds = saved.es;
    set.dx = saved.bx;
    CallDos(set);
}

bool SearchCall(Registers& r, DirectoryEntry& entry, TransferArea& area = transferArea) {
    CallInArea(r, area);
    if (!DosOutcome(r)) return false;
    const uint8_t* found = area.bytes;
    entry.attributes = found[FoundAttributes];
    // Low byte first, as here.
    __builtin_memcpy(&entry.time, found + FoundTime, sizeof entry.time);
    __builtin_memcpy(&entry.date, found + FoundDate, sizeof entry.date);
    __builtin_memcpy(&entry.size, found + FoundSize, sizeof entry.size);
    __builtin_memcpy(entry.name, found + FoundName, sizeof entry.name);
    entry.name[sizeof entry.name - 1] = 0;
    return true;
}

}  // namespace

extern "C" void CriticalErrorHandler(uint16_t di) { criticalErrorMark = uint8_t(uint8_t(di) + 1); }

static void SetCriticalErrorVector(FarAddress handler) {
    PokeWord(0, CriticalErrorVector, handler.offset);
    PokeWord(0, CriticalErrorVector + 2, handler.segment);
}

int32_t FreeBytes(const Text& drive) {
    FarAddress saved = {PeekWord(0, CriticalErrorVector + 2), PeekWord(0, CriticalErrorVector)};
    SetCriticalErrorVector(CriticalErrorEntry());
    criticalErrorMark = 0;

    Registers r = DosRequest(0x36);
    r.dx = LengthOf(drive) ? uint8_t(drive[0] & 0x1F) : 0;
    CallDos(r);
    bool failed = criticalErrorMark != 0 || r.carry || r.ax == InvalidDrive;

    SetCriticalErrorVector(saved);

    // The cluster size is formed in 32 bits, so a cluster of 64 KB or more does not wrap; a count
    // beyond the largest positive number is held there.
    uint32_t clusterSize = uint32_t(r.ax) * r.cx;
    uint32_t clusters = r.bx;
    constexpr uint32_t Largest = 0x7FFFFFFF;
    return failed ? -1 : int32_t(clusters != 0 && clusterSize > Largest / clusters ? Largest : clusterSize * clusters);
}

bool MakeDir(const Text& path) { return DirectoryCall(0x39, path); }

bool ChangeDir(const Text& path) { return DirectoryCall(0x3B, path); }

static uint8_t CurrentDriveLetter() {
    return uint8_t('A' + uint8_t(DosResult(0x19).ax));
}

Text CurrentDrive() { return CharOf(CurrentDriveLetter()); }

// DOS answers 0Eh with the count of drives only, so the current drive afterwards tells.
bool ChangeDrive(const Text& drive) {
    uint8_t letter = uint8_t(drive[0] & 0xDF);
    if (CurrentDriveLetter() == letter) return true;
    Registers r = DosRequest(0x0E);
    r.dx = uint8_t(letter - 'A');
    CallDos(r);
    return CurrentDriveLetter() == letter;
}

int16_t DriveIsRemovable(const Text& drive) {
    Registers r = DosRequest(0x44, 0x08);
    r.bx = uint8_t(drive[0] & 0x1F);
    CallDos(r);
    return r.carry ? -1 : r.ax == 0;
}

Text CurrentDirectoryPath() {
    constexpr uint16_t RootBytes = 3;         // "A:\"
    constexpr uint16_t DirectoryBytes = 64;   // what DOS fills behind it: the path behind the root, and a 00h
    uint8_t path[RootBytes + DirectoryBytes] = {0, ':', '\\'};
    uint8_t* directory = path + RootBytes;
    Registers r = DosRequest(0x47);
    r.dx = 0;   // the current drive
    r.si = NearOffset(directory);
    CallDos(r);
    uint16_t length = 0;
    while (!r.carry && length < DirectoryBytes - 1 && directory[length] != 0) ++length;
    path[0] = CurrentDriveLetter();
    return Text(path, uint16_t(RootBytes + length));
}

Text TrueName(const Text& path) {
    struct Names {
        DosName given;
        uint8_t resolved[128];   // what DOS may write, its 00h included
    };
    if (uint8_t(DosResult(0x30).ax) < 3) return Text();   // DOS 2 has no 60h, and would not say so
    Names& names = ServiceArea<Names>();
    CopyDosName(path, names.given);
    Registers r = DosRequest(0x60);
    r.si = NearOffset(names.given.bytes);
    r.di = NearOffset(names.resolved);
    CallDos(r);
    uint16_t length = 0;
    while (!r.carry && length < sizeof names.resolved - 1 && names.resolved[length] != 0) ++length;
    return Text(names.resolved, length);
}

// A lookup's (FindEntry's) pattern and transfer area: in the shared work area, for the length of
// one call, rather than on the stack.
struct Lookup {
    TransferArea area;
    DosName pattern;
};

static bool SearchFirst(DosName& name, const Text& pattern, uint8_t attributes, DirectoryEntry& entry, TransferArea& area) {
    CopyDosName(pattern, name);
    Registers r = DosRequest(0x4E);
    r.cx = attributes;
    r.dx = NearOffset(name.bytes);
    return SearchCall(r, entry, area);
}

bool FindFirst(const Text& pattern, uint8_t attributes, DirectoryEntry& entry) {
    DosName name;
    return SearchFirst(name, pattern, attributes, entry, transferArea);
}

bool FindNext(DirectoryEntry& entry) {
    Registers r = DosRequest(0x4F);
    return SearchCall(r, entry);
}

// A search DOSBox holds open costs it one of a fixed number of slots, which it frees at the search's
// end: a FindNext that finds nothing more. What it finds, if anything, is not the caller's, nor is
// its outcome: FindEntry's is the search's.
static void EndSearch(TransferArea& area) {
    Registers r = DosRequest(0x4F);
    CallInArea(r, area);
}

// A search's state is all in its transfer area, so one of its own leaves the other search alone.
bool FindEntry(const Text& path, uint8_t attributes, DirectoryEntry& entry) {
    Lookup& lookup = ServiceArea<Lookup>();
    if (!SearchFirst(lookup.pattern, path, attributes, entry, lookup.area)) return false;
    EndSearch(lookup.area);
    return true;
}
