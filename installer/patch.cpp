// patch.cpp: finding the configuration area in a program file on disk and overwriting it in place.
#include "installer/installer.h"

namespace {

// Behind the marker: its closing quote, 00h, the next record's tag, space and opening quote.
constexpr uint16_t MarkerToArea = 6;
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
bool ReadByte(uint16_t handle, uint8_t& byte) {
    uint16_t read;
    return ReadFile(handle, &byte, 1, read) && read == 1;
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

    // A byte that breaks a partial match is not tried again as the start of one.
    uint16_t counter = uint16_t(start), matched = 0;
    while (matched < searchLength) {
        uint8_t byte;
        if (!ReadByte(patch.handle, byte)) return NotFound;
        ++counter;
        matched = byte == searchText[matched] ? uint16_t(matched + 1) : 0;
    }
    // An area that would begin at or past the end of the file is no area to write.
    if (uint32_t(counter) + MarkerToArea >= size) return NotFound;
    patch.writePosition = uint16_t(counter + MarkerToArea);
    return Found;
}

bool WritePatch(const Text& text) {
    uint16_t length = text.Length();
    if (length == 0) return true;
    uint32_t position;
    bool placed = SeekFile(patch.handle, patch.writePosition, position);
    patch.writePosition = uint16_t(patch.writePosition + length + MarkerToArea);
    // A failed seek would leave the write wherever the search stopped.
    return placed && WriteText(patch.handle, text);
}

void ClosePatch() {
    if (!patch.open) return;
    CloseFile(patch.handle);
    patch.open = false;
}
