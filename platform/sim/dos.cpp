// dos.cpp: the simulated DOS's INT 21h, dispatched by function number.
#include "platform/sim/services.h"

namespace sim {
namespace {

struct Function {
    uint8_t number;
    void (*service)(Registers&);
};

constexpr Function Functions[] = {
    {0x06, DirectConsole}, {0x0A, BufferedInput},   {0x19, CurrentDrive},    {0x1A, SetTransferArea},
    {0x29, ParseFileName}, {0x2F, GetTransferArea}, {0x30, Version},         {0x36, FreeSpace},
    {0x39, MakeDirectory}, {0x3B, ChangeDirectory}, {0x3C, CreateFile},      {0x3D, OpenFile},
    {0x3E, CloseFile},     {0x3F, ReadFile},        {0x40, WriteHandle},     {0x41, DeleteFile},
    {0x42, SeekFile},      {0x43, FileAttributes},  {0x47, CurrentDirectoryOf}, {0x4A, ResizeMemory},
    {0x4B, Execute},       {0x4C, Terminate},       {0x4E, FindFirst},       {0x4F, FindNext},
    {0x51, CurrentPsp},    {0x57, FileTime},
};

}  // namespace

void DosService(Registers& r) {
    ++Machine().dosCalls;
    uint8_t function = uint8_t(r.ax >> 8);
    for (const Function& f : Functions)
        if (f.number == function) return f.service(r);
    Abort("INT 21h function " + std::to_string(function) + " is not simulated");
}

}  // namespace sim
