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

// Registers with AH set to a DOS function, AL to its subfunction, DS and ES to the program's data.
Registers DosRequest(uint8_t function, uint8_t subfunction = 0);
