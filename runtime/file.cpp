// file.cpp: the DOS file calls of the program file's patch: open, size, seek, read, write, close.
#include "runtime/internal.h"

namespace {

// Read and write, deny read and write to others, not inherited by child processes.
constexpr uint8_t ExclusiveReadWrite = 0x92;
enum : uint8_t { FromStart = 0, FromEnd = 2 };

Registers FileRequest(uint8_t function, uint16_t handle, uint8_t subfunction = 0) {
    Registers r = DosRequest(function, subfunction);
    r.bx = handle;
    return r;
}

bool Seek(uint16_t handle, uint8_t method, uint32_t offset, uint32_t& position) {
    Registers r = FileRequest(0x42, handle, method);
    r.cx = uint16_t(offset >> 16);
    r.dx = uint16_t(offset);
    Interrupt(Dos, r);
    position = uint32_t(r.dx) << 16 | r.ax;
    return !r.carry;
}

}  // namespace

bool OpenFile(const Text& zeroTerminatedName, uint16_t& handle) {
    Registers r = DosRequest(0x3D, ExclusiveReadWrite);
    r.dx = NearOffset(zeroTerminatedName.Bytes());
    Interrupt(Dos, r);
    handle = r.ax;
    return !r.carry;
}

bool FileSize(uint16_t handle, uint32_t& size) { return Seek(handle, FromEnd, 0, size); }

bool SeekFile(uint16_t handle, uint32_t offset, uint32_t& position) {
    return Seek(handle, FromStart, offset, position) && position == offset;
}

bool ReadByte(uint16_t handle, uint8_t& byte) {
    Registers r = FileRequest(0x3F, handle);
    r.cx = 1;
    r.dx = NearOffset(&byte);
    Interrupt(Dos, r);
    return !r.carry && r.ax == 1;
}

bool WriteBytes(uint16_t handle, const Text& bytes) {
    Registers r = FileRequest(0x40, handle);
    r.cx = bytes.Length();
    r.dx = NearOffset(bytes.Bytes());
    Interrupt(Dos, r);
    return !r.carry && r.ax == bytes.Length();
}

void CloseFile(uint16_t handle) {
    Registers r = FileRequest(0x3E, handle);
    Interrupt(Dos, r);
}
