// patch.cpp: finding the configuration area in a program file on disk and overwriting it in place.
#include "installer/installer.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t Dos = 0x21;
constexpr uint8_t OpenFile = 0x3D, CloseFile = 0x3E, ReadFile = 0x3F, WriteFile = 0x40, SeekFile = 0x42;
// Read and write, deny read and write to others, not inherited by child processes.
constexpr uint8_t PatchAccess = 0x92;
enum : uint8_t { FromStart = 0, FromEnd = 2 };

// Behind the marker: its closing quote, 00h, the next record's tag, space and opening quote.
constexpr uint16_t MarkerToArea = 6;
// Positions are 16-bit, so a larger file cannot be patched without wrapping.
constexpr uint32_t LargestPatchable = 0xFFFF;

struct PatchState {
    bool open;
    uint16_t handle;
    uint16_t writePosition;
} patch;

Registers DosCall(uint8_t function, uint8_t subfunction = 0) {
    Registers r{};
    r.ax = uint16_t(function << 8 | subfunction);
    r.bx = patch.handle;
    r.ds = r.es = DataSegment();
    return r;
}

bool Seek(uint8_t method, uint32_t offset, uint32_t& position) {
    Registers r = DosCall(SeekFile, method);
    r.cx = uint16_t(offset >> 16);
    r.dx = uint16_t(offset);
    Interrupt(Dos, r);
    position = uint32_t(r.dx) << 16 | r.ax;
    return !r.carry;
}

// False on a read error or at the end of the file.
bool ReadByte(uint8_t& byte) {
    Registers r = DosCall(ReadFile);
    r.cx = 1;
    r.dx = NearOffset(&byte);
    Interrupt(Dos, r);
    return !r.carry && r.ax == 1;
}

}  // namespace

int16_t FindMarker(const Text& fileName, const Text& searchText, uint16_t window) {
    constexpr int16_t Found = 0, NotFound = -1;
    uint16_t nameLength = fileName.Length(), searchLength = searchText.Length();
    if (nameLength == 0 || fileName[uint16_t(nameLength - 1)] != 0 || searchLength < 2) return NotFound;

    Registers open = DosCall(OpenFile, PatchAccess);
    open.dx = NearOffset(fileName.Bytes());
    Interrupt(Dos, open);
    if (open.carry) return NotFound;
    patch.open = true;
    patch.handle = open.ax;

    uint32_t size, start;
    if (!Seek(FromEnd, 0, size) || size > LargestPatchable || size < window) return NotFound;
    if (!Seek(FromStart, size - window, start)) return NotFound;

    // A byte that breaks a partial match is not tried again as the start of one.
    uint16_t counter = uint16_t(start), matched = 0;
    while (matched < searchLength) {
        uint8_t byte;
        if (!ReadByte(byte)) return NotFound;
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
    bool placed = Seek(FromStart, patch.writePosition, position) && position == patch.writePosition;
    patch.writePosition = uint16_t(patch.writePosition + length + MarkerToArea);
    // A failed seek would leave the write wherever the search stopped.
    if (!placed) return false;
    Registers r = DosCall(WriteFile);
    r.cx = length;
    r.dx = NearOffset(text.Bytes());
    Interrupt(Dos, r);
    return !r.carry && r.ax == length;
}

void ClosePatch() {
    if (!patch.open) return;
    Registers r = DosCall(CloseFile);
    Interrupt(Dos, r);
    patch.open = false;
}
