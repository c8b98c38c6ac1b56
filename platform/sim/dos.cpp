// dos.cpp: the simulated DOS's INT 21h, dispatched by function number, with the injected fault.
#include "platform/sim/services.h"

namespace sim {
namespace {

enum : uint8_t { ReadHandle = 0x3F, WriteToHandle = 0x40 };

struct Function {
    uint8_t number;
    void (*service)(Registers&);
    // Checks and records what the call was given before a fault may fail it, so that a fault never
    // hides a request DOS could not take; returns where the call's error code is to be kept.
    uint16_t* (*request)(Registers&) = nullptr;
};

constexpr Function Functions[] = {
    {0x06, DirectConsole}, {0x0A, BufferedInput},   {0x0E, SelectDrive},     {0x19, CurrentDrive},
    {0x1A, SetTransferArea},
    {0x29, ParseFileName}, {0x2F, GetTransferArea}, {0x30, Version},         {0x36, FreeSpace},
    {0x39, MakeDirectory}, {0x3A, RemoveDirectory}, {0x3B, ChangeDirectory}, {0x3C, CreateFile},      {0x3D, OpenFile},
    {0x3E, CloseFile},     {0x3F, ReadFile},        {0x40, WriteHandle},     {0x41, DeleteFile},
    {0x42, SeekFile},      {0x43, FileAttributes},  {0x44, DeviceControl},   {0x47, CurrentDirectoryOf},
    {0x4A, ResizeMemory},  {0x4B, Execute, ExecRequest}, {0x4C, Terminate}, {0x4D, ChildEnd},
    {0x4E, FindFirst},     {0x4F, FindNext},        {0x51, CurrentPsp},      {0x56, RenameFile},
    {0x57, FileTime},      {0x60, TrueName},
};

bool FaultFires(uint8_t function, const Registers& r) {
    const Fault& fault = NextRun().fault;
    if (fault.function != function || (fault.handle != AnyHandle && r.bx != fault.handle)) return false;
    State& s = Machine();
    uint32_t call = s.faultCalls++;
    bool fires = call >= fault.countdown && (fault.repeat == 0 || call - fault.countdown < fault.repeat);
    s.faultsFired += fires;
    return fires;
}

// A read or write that moves fewer bytes than asked and says so in AX, as DOS does at the end of a
// file or of the disk's space.
void MoveFewer(Registers& r, const Function& f, uint16_t fewer) {
    if (f.number != ReadHandle && f.number != WriteToHandle) Abort("a short transfer fault on a call that moves no bytes");
    uint16_t asked = r.cx;
    if (fewer >= asked) {
        r.ax = 0;
        return Succeed(r);
    }
    r.cx = uint16_t(asked - fewer);
    f.service(r);
    r.cx = asked;
}

}  // namespace

void DosService(Registers& r) {
    ++Machine().dosCalls;
    uint8_t function = uint8_t(r.ax >> 8);
    const Function* f = nullptr;
    for (const Function& candidate : Functions)
        if (candidate.number == function) f = &candidate;
    if (!f) Abort("INT 21h function " + std::to_string(function) + " is not simulated");

    uint16_t* error = f->request ? f->request(r) : nullptr;
    const Fault& fault = NextRun().fault;
    if (!FaultFires(function, r)) f->service(r);
    else if (fault.code != ShortTransfer) Fail(r, fault.code);
    else MoveFewer(r, *f, fault.shortBy);
    if (error) *error = r.carry ? r.ax : 0;
}

}  // namespace sim
