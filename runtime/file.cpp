// file.cpp: the DOS file calls on handles: open, create, read, write, seek, size, time, close, and
// the calls by name: delete, attributes, rename and whether a name is a device.
#include "runtime/internal.h"

namespace {

enum : uint8_t { FromStart = 0, FromEnd = 2 };
enum : uint8_t { GetSubfunction = 0, SetSubfunction = 1 };   // of 43h (attributes) and 57h (date and time)

Registers FileRequest(uint8_t function, uint16_t handle, uint8_t subfunction = 0) {
    Registers r = DosRequest(function, subfunction);
    r.bx = handle;
    return r;
}

Registers NameRequest(uint8_t function, const char* name, uint8_t subfunction = 0) {
    Registers r = DosRequest(function, subfunction);
    r.dx = NearOffset(name);
    return r;
}

// Makes the call; true when DOS reports no error (carry clear).
bool CallSucceeds(Registers& r) {
    CallDos(r);
    return DosOutcome(r);
}

bool Seek(uint16_t handle, uint8_t method, uint32_t offset, uint32_t& position) {
    Registers r = FileRequest(0x42, handle, method);
    r.cx = uint16_t(offset >> 16);
    r.dx = uint16_t(offset);
    bool done = CallSucceeds(r);
    position = uint32_t(r.dx) << 16 | r.ax;
    return done;
}

// Makes an open or a create call, which leaves the handle in AX.
bool CallForHandle(Registers& r, uint16_t& handle) {
    bool done = CallSucceeds(r);
    handle = r.ax;
    return done;
}

}  // namespace

bool OpenFile(const char* name, uint8_t access, uint16_t& handle) {
    Registers r = NameRequest(0x3D, name, access);
    return CallForHandle(r, handle);
}

bool CreateFile(const char* name, uint8_t attributes, uint16_t& handle) {
    Registers r = NameRequest(0x3C, name);
    r.cx = attributes;
    return CallForHandle(r, handle);
}

bool ReadFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& read) {
    Registers r = FileRequest(0x3F, handle);
    r.cx = count;
    r.dx = NearOffset(buffer);
    bool done = CallSucceeds(r);
    read = done ? r.ax : 0;
    return done;
}

bool ReadEachByte(uint16_t handle, bool (*take)(uint8_t byte, void* context), void* context) {
    uint8_t byte = 0;   // DOS stores here by the offset in DX, a write the compiler cannot see
    Registers read = FileRequest(0x3F, handle);
    read.cx = 1;
    read.dx = NearOffset(&byte);
    for (;;) {
        Registers r = read;   // DOS answers in AX and the flags
        if (!CallSucceeds(r) || r.ax != 1) return false;
        if (!take(byte, context)) return true;
    }
}

bool WriteFile(uint16_t handle, const void* buffer, uint16_t count) {
    Registers r = FileRequest(0x40, handle);
    r.cx = count;
    r.dx = NearOffset(buffer);
    return CallSucceeds(r) && (r.ax == count || RunOutcome(ErrorShortWrite));
}

bool SeekFile(uint16_t handle, uint32_t offset, uint32_t& position) {
    return Seek(handle, FromStart, offset, position) && position == offset;
}

bool FileSize(uint16_t handle, uint32_t& size) { return Seek(handle, FromEnd, 0, size); }

bool SetFileTime(uint16_t handle, uint16_t time, uint16_t date) {
    Registers r = FileRequest(0x57, handle, SetSubfunction);
    r.cx = time;
    r.dx = date;
    return CallSucceeds(r);
}

bool CloseFile(uint16_t handle) {
    Registers r = FileRequest(0x3E, handle);
    return CallSucceeds(r);
}

bool DeleteFile(const char* name) {
    Registers r = NameRequest(0x41, name);
    return CallSucceeds(r);
}

bool RemoveDir(const char* name) {
    Registers r = NameRequest(0x3A, name);
    return CallSucceeds(r);
}

bool SetFileAttributes(const char* name, uint8_t attributes) {
    Registers r = NameRequest(0x43, name, SetSubfunction);
    r.cx = attributes;
    return CallSucceeds(r);
}

bool GetFileAttributes(const char* name, uint8_t& attributes) {
    Registers r = NameRequest(0x43, name, GetSubfunction);
    bool done = CallSucceeds(r);
    attributes = uint8_t(r.cx);
    return done;
}

bool RenameFile(const char* from, const char* to) {
    Registers r = NameRequest(0x56, from);
    r.di = NearOffset(to);   // in ES, which holds the program's data as DS does
    return CallSucceeds(r);
}

bool IsDeviceName(const char* name) {
    constexpr uint16_t IsDevice = 0x80;   // of the device word IOCTL 4400h gives
    uint16_t handle;
    if (!OpenFile(name, ReadAccess, handle)) return false;
    Registers r = FileRequest(0x44, handle);
    bool device = CallSucceeds(r) && (r.dx & IsDevice);
    CloseFile(handle);
    return device;
}
