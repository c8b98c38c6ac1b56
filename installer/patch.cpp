// patch.cpp: finding the configuration area in a program file on disk, overwriting it in place and
// reading back what arrived.
#include "installer/installer.h"

namespace {

// Positions are 16-bit, so a larger file cannot be patched without wrapping.
constexpr uint32_t LargestPatchable = 0xFFFF;

struct PatchState {
    bool open;
    uint16_t handle;
    uint16_t area;   // where the configuration area begins in the file
} patch;

// The program file is open for reading and writing, denied to every other opener and not inherited
// by the commands the installer runs.
constexpr uint8_t PatchAccess = ReadWriteAccess | DenyReadWrite | NotInherited;

// One DOS call per byte: the search reads at most the window, and needs no buffer for it.
struct Search {
    MarkerSearch marker;   // no text is made while the file is read, so the marker's bytes stay put
    uint16_t position;     // 16-bit, counted on from the window's start
};

bool TakeByte(uint8_t byte, void* context) {
    Search& s = *static_cast<Search*>(context);
    ++s.position;
    return !MarkerTaken(s.marker, byte);
}

// What was written, read back one byte per DOS call as the search reads; the first byte that
// differs ends it.
struct Comparison {
    const uint8_t* text;   // no text is made while the file is read
    uint16_t length;
    uint16_t same;
};

bool SameByte(uint8_t byte, void* context) {
    Comparison& c = *static_cast<Comparison*>(context);
    if (byte != c.text[c.same]) return false;
    return ++c.same < c.length;
}

bool FileHolds(uint16_t at, const uint8_t* bytes, uint16_t length) {
    uint32_t position;
    if (!SeekFile(patch.handle, at, position)) return false;
    Comparison comparison = {bytes, length, 0};
    return ReadEachByte(patch.handle, SameByte, &comparison) && comparison.same == length;
}

}  // namespace

bool FindMarker(const Text& path) {
    Text name = Concat(path, CharOf(0));
    // Joined here, so that the program's constants hold no whole marker the search could stop at.
    Text marker = Concat(CONFIG_MARKER_HEAD, CONFIG_MARKER_TAIL);
    // A text space too full for either would cut the name's 00h or the marker's end off.
    if (LengthOf(name) <= LengthOf(path) || LengthOf(marker) != ConfigMarkerLength) return false;
    if (!OpenFile(reinterpret_cast<const char*>(name.Bytes()), PatchAccess, patch.handle)) return false;
    patch.open = true;

    uint32_t size, start;
    if (!FileSize(patch.handle, size) || size > LargestPatchable || size < MarkerWindow) return false;
    if (!SeekFile(patch.handle, size - MarkerWindow, start)) return false;

    Search search = {{marker.Bytes(), ConfigMarkerLength, 0}, uint16_t(start)};
    if (!ReadEachByte(patch.handle, TakeByte, &search)) return false;
    // An area that would begin at or past the end of the file is no area to write.
    if (uint32_t(search.position) + ConfigMarkerToArea >= size) return false;
    patch.area = uint16_t(search.position + ConfigMarkerToArea);
    return true;
}

bool FoundOwnBlock() { return FileHolds(uint16_t(patch.area - ConfigAreaOffset), ConfigBlock, ConfigBlockSize); }

bool WritePatch(const Text& text) {
    uint16_t length = LengthOf(text);
    if (length == 0) return true;
    uint32_t position;
    // A failed seek would leave the write wherever the search stopped.
    if (!SeekFile(patch.handle, patch.area, position) || !WriteFile(patch.handle, text.Bytes(), length)) return false;
    return FileHolds(patch.area, text.Bytes(), length);
}

void ClosePatch() {
    if (!patch.open) return;
    CloseFile(patch.handle);
    patch.open = false;
}
