// frame.cpp: start-up, the running program's own path, and the only way out.
#include "runtime/internal.h"

namespace {

uint16_t psp;

constexpr uint16_t EnvironmentSearchLimit = 32767;

}  // namespace

// The layout places the area (platform/dos/behind_image.ld, platform/sim/layout.ld) and takes its
// size from here.
asm(".globl ServiceAreaSize\n.equ ServiceAreaSize, 1024");
static_assert(ServiceAreaSize == 1024, "the size the layout is given");

uint16_t PspSegment() { return psp; }

Registers DosRequest(uint8_t function, uint8_t subfunction) {
    Registers r{};
    r.ax = uint16_t(uint16_t(function) << 8 | subfunction);
    r.ds = r.es = DataSegment();
    return r;
}

void CallDos(Registers& r) { Interrupt(Dos, r); }

Registers DosResult(uint8_t function, uint8_t subfunction) {
    Registers r = DosRequest(function, subfunction);
    CallDos(r);
    return r;
}

extern "C" void ProgramEntry(uint16_t pspSegment) {
    psp = pspSegment;

    Registers shrink = DosRequest(0x4A);
    shrink.es = psp;
    shrink.bx = uint16_t(DataSegment() - psp + (uint32_t(ProgramEnd()) + 15) / 16);
    CallDos(shrink);

    ProgramMain();
}

void EndStartup() { DiscardStartup(); }

Text ProgramPath() {
    Registers version = DosResult(0x30);
    if (uint8_t(version.ax) < 3) return Text();

    Registers current = DosResult(0x51);
    uint16_t environment = PeekWord(current.bx, EnvironmentSegmentWord);
    if (environment == 0) return Text();   // no environment: segment 0 holds the interrupt vectors

    uint16_t end = 0;
    while (PeekWord(environment, end) != 0) {   // the strings end with two 00h bytes
        if (++end >= EnvironmentSearchLimit - 1) return Text();
    }
    if (PeekWord(environment, uint16_t(end + 2)) == 0) return Text();

    // A path longer than the area is cut at its end; the drive letter the installer needs is kept.
    uint8_t* pathArea = serviceArea;
    uint16_t from = uint16_t(end + 4), length = 0;
    while (length < ServiceAreaSize) {
        uint8_t c = PeekByte(environment, uint16_t(from + length));
        if (c == 0) break;
        pathArea[length++] = c;
    }
    return Text(pathArea, length);
}

void EndProgram(uint8_t exitCode) {
    DosResult(0x4C, exitCode);
    for (;;) {
    }
}
