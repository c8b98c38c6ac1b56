// internal.h: what the run-time services share among themselves, and the DOS and BIOS numbers
// they speak in.
#pragma once
#include "platform/platform.h"
#include "runtime/runtime.h"

enum : uint8_t { VideoBios = 0x10, Dos = 0x21 };

constexpr uint16_t BiosData = 0x40;                 // the BIOS data area's segment
constexpr uint16_t EnvironmentSegmentWord = 0x2C;   // in the PSP

// The segment of the program segment prefix DOS passed at entry.
uint16_t PspSegment();

// The bytes of a zero-terminated string before its 00h.
uint16_t ZeroTerminatedLength(const char* s);

// One work area that the services share: each uses it for the length of one call, in which it
// calls no other service that uses it, so that each does not keep a buffer of its own for good.
constexpr uint16_t ServiceAreaSize = 1024;
extern uint8_t serviceArea[ServiceAreaSize];
template <typename Buffer>
Buffer& ServiceArea() {
    static_assert(sizeof(Buffer) <= ServiceAreaSize, "the buffer fits the shared work area");
    return *reinterpret_cast<Buffer*>(serviceArea);
}

// Registers with AH set to a DOS function, AL to its subfunction, DS and ES to the program's data.
Registers DosRequest(uint8_t function, uint8_t subfunction = 0);
// INT 21h with `r`, DOS's registers and flags back in it: one call for the vector's set-up.
void CallDos(Registers& r);
// A DOS call that needs no register beyond AH and AL: its registers and flags as DOS returned them.
Registers DosResult(uint8_t function, uint8_t subfunction = 0);
// The one place a DOS call's own report becomes the run's error: carry set, DOS's code in AX;
// RunOutcome of it. For the calls that report so; not every DOS function does.
bool DosOutcome(const Registers& r);
