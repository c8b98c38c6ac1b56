// patch.cpp: finding the configuration area in a program file on disk and overwriting it in place.
#include "installer/installer.h"

namespace {

// Positions are 16-bit, so a larger file cannot be patched without wrapping.
constexpr uint32_t LargestPatchable = 0xFFFF;

struct PatchState {
    bool open;
    uint16_t handle;
    uint16_t writePosition;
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

bool WriteText(uint16_t handle, const Text& text) { return WriteFile(handle, text.Bytes(), text.Length()); }

}  // namespace

int16_t FindMarker(const Text& fileName, const Text& searchText, uint16_t window) {
    constexpr int16_t Found = 0, NotFound = -1;
    uint16_t nameLength = fileName.Length(), searchLength = searchText.Length();
    if (nameLength == 0 || fileName[uint16_t(nameLength - 1)] != 0 || searchLength < 2) return NotFound;

    if (!OpenFile(reinterpret_cast<const char*>(fileName.Bytes()), PatchAccess, patch.handle)) return NotFound;
    patch.open = true;

    uint32_t size, start;
    if (!FileSize(patch.handle, size) || size > LargestPatchable || size < window) return NotFound;
    if (!SeekFile(patch.handle, size - window, start)) return NotFound;

    Search search = {{searchText.Bytes(), searchLength, 0}, uint16_t(start)};
    if (!ReadEachByte(patch.handle, TakeByte, &search)) return NotFound;
    // An area that would begin at or past the end of the file is no area to write.
    if (uint32_t(search.position) + ConfigMarkerToArea >= size) return NotFound;
    patch.writePosition = uint16_t(search.position + ConfigMarkerToArea);
    return Found;
}

bool WritePatch(const Text& text) {
    uint16_t length = text.Length();
    if (length == 0) return true;
    uint32_t position;
    bool placed = SeekFile(patch.handle, patch.writePosition, position);
    patch.writePosition = uint16_t(patch.writePosition + length + ConfigMarkerToArea);
    // A failed seek would leave the write wherever the search stopped.
    return placed && WriteText(patch.handle, text);
}

namespace {

bool FileHolds(uint16_t at, const uint8_t* bytes, uint16_t length) {
    uint32_t position;
    if (!SeekFile(patch.handle, at, position)) return false;
    Comparison comparison = {bytes, length, 0};
    return ReadEachByte(patch.handle, SameByte, &comparison) && comparison.same == length;
}

}  // namespace

// Back to where WritePatch began, to read what the file holds there now.
bool PatchHolds(const Text& text) {
    uint16_t length = text.Length();
    return FileHolds(uint16_t(patch.writePosition - length - ConfigMarkerToArea), text.Bytes(), length);
}

bool FoundBlockHolds(const uint8_t* block, uint16_t length) {
    return FileHolds(uint16_t(patch.writePosition - ConfigAreaOffset), block, length);
}

void ClosePatch() {
    if (!patch.open) return;
    CloseFile(patch.handle);
    patch.open = false;
}
