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
    uint16_t length = path.Length() < DosNameLimit ? path.Length() : DosNameLimit;
    const uint8_t* from = path.Bytes();
    for (uint16_t i = 0; i < length; ++i) name.bytes[i] = from[i];
    name.bytes[length] = 0;
}

void DirectoryCall(uint8_t function, const Text& path) {
    DosName name;
    CopyDosName(path, name);
    Registers r = DosRequest(function);
    r.dx = NearOffset(name.bytes);
    CallDos(r);
    RunError = r.carry ? int16_t(r.ax) : 0;
}

// DOS writes a search's results into the disk transfer area: the program's own for the length of
// one call, the one it had (the PSP's, for its command tail) given back behind it.
constexpr uint16_t FoundAttributes = 0x15, FoundSize = 0x1A, FoundName = 0x1E;
// It holds a search's own state between FindFirst and FindNext, so it is not the shared work area.
uint8_t transferArea[43];

bool SearchCall(Registers& r, DirectoryEntry& entry) {
    Registers saved = DosResult(0x2F);
    Registers own = DosRequest(0x1A);
    own.dx = NearOffset(transferArea);
    CallDos(own);
    CallDos(r);
    Registers back = DosRequest(0x1A);
    back.ds = saved.es;
    back.dx = saved.bx;
    CallDos(back);
    if (r.carry) return false;
    entry.attributes = transferArea[FoundAttributes];
    __builtin_memcpy(&entry.size, transferArea + FoundSize, sizeof entry.size);   // low byte first, as here
    __builtin_memcpy(entry.name, transferArea + FoundName, sizeof entry.name);
    entry.name[sizeof entry.name - 1] = 0;
    return true;
}

}  // namespace

extern "C" void CriticalErrorHandler(uint16_t di) { criticalErrorMark = uint8_t(uint8_t(di) + 1); }

static void SetCriticalErrorVector(FarAddress handler) {
    PokeWord(0, CriticalErrorVector, handler.offset);
    PokeWord(0, CriticalErrorVector + 2, handler.segment);
}

void FreeBytes(const Text& drive, int32_t& result) {
    FarAddress saved = {PeekWord(0, CriticalErrorVector + 2), PeekWord(0, CriticalErrorVector)};
    SetCriticalErrorVector(CriticalErrorEntry());
    criticalErrorMark = 0;

    Registers r = DosRequest(0x36);
    r.dx = drive.Length() ? uint8_t(drive[0] & 0x1F) : 0;
    CallDos(r);
    bool failed = criticalErrorMark != 0 || r.carry || r.ax == InvalidDrive;

    SetCriticalErrorVector(saved);

    // The cluster size is formed in 32 bits, so a cluster of 64 KB or more does not wrap; a count
    // beyond the largest positive number is held there.
    uint32_t clusterSize = uint32_t(r.ax) * r.cx;
    uint32_t clusters = r.bx;
    constexpr uint32_t Largest = 0x7FFFFFFF;
    result = failed ? -1 : int32_t(clusters != 0 && clusterSize > Largest / clusters ? Largest : clusterSize * clusters);
}

void MakeDir(const Text& path) { DirectoryCall(0x39, path); }

void ChangeDir(const Text& path) { DirectoryCall(0x3B, path); }

static uint8_t CurrentDriveLetter() {
    return uint8_t('A' + uint8_t(DosResult(0x19).ax));
}

Text CurrentDrive() { return CharOf(CurrentDriveLetter()); }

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

bool FindFirst(const Text& pattern, uint8_t attributes, DirectoryEntry& entry) {
    DosName name;
    CopyDosName(pattern, name);
    Registers r = DosRequest(0x4E);
    r.cx = attributes;
    r.dx = NearOffset(name.bytes);
    return SearchCall(r, entry);
}

bool FindNext(DirectoryEntry& entry) {
    Registers r = DosRequest(0x4F);
    return SearchCall(r, entry);
}
