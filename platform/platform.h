// platform.h: the few machine primitives the run-time services are written against.
// The DOS build implements them in platform/dos, the host build over the simulated PC in platform/sim.
#pragma once
#include <stdint.h>

// A register block for a software interrupt: loaded before the INT, read back after it.
struct Registers {
    uint16_t ax, bx, cx, dx, si, di, ds, es;
    bool carry, zero;
};

struct FarAddress {
    uint16_t segment, offset;
};

// Raises software interrupt `vector` with `r`, and leaves the registers and flags DOS or the BIOS
// returned in `r`. The stack is saved in code-segment storage around the call, so a service that
// loses every register (EXEC under DOS 2) still returns safely.
void Interrupt(uint8_t vector, Registers& r);

uint8_t PeekByte(uint16_t segment, uint16_t offset);
uint16_t PeekWord(uint16_t segment, uint16_t offset);
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);
// Stores `count` words from segment:offset on, offsets taken modulo 65,536: each is `high` << 8 |
// the next byte of `bytes`, its low byte first (a run of character cells in video memory).
void PokeCells(uint16_t segment, uint16_t offset, const uint8_t* bytes, uint16_t count, uint8_t high);

uint8_t PortIn(uint16_t port);

void DisableInterrupts();
void EnableInterrupts();

// The program's one data segment, and the offset in it of a buffer the program owns,
// as DOS calls expect them in DS:DX and friends.
uint16_t DataSegment();
uint16_t NearOffset(const void* buffer);

// The offset just past the top of the program's stack in its data segment: everything
// above it can go back to DOS.
uint16_t ProgramEnd();

// Makes what the program marked STARTUP unusable once it is done with it. The DOS build fills it with
// HLT up to a stop (dos/freed_code.S) that puts "The program ran into freed code. Restart the
// computer." on the screen through the BIOS and halts with interrupts off. A stray call that lands
// behind the work area walks the HLT bytes, one a timer tick, to that stop. The part the work area
// lies over (its first 1,024 bytes) is HLT only until the area's first use; from then a call landing
// there runs what the area holds. A read of a start-up constant finds HLT bytes, and nothing stops
// it. The host build takes the pages of both away (platform/sim/startup.cpp): a call into the code
// or a read of a constant then stops the run, naming what it reached.
void DiscardStartup();

// The far address to put in an interrupt vector so that the interrupt calls CriticalErrorHandler.
FarAddress CriticalErrorEntry();

// Supplied by the run-time services, called by the platform; the DOS build's assembly calls them under
// the compiler's own convention (platform/dos/registers.inc: the argument in AX).
extern "C" void CriticalErrorHandler(uint16_t di);   // inside INT 24h, DI as DOS passed it
extern "C" [[noreturn]] void ProgramEntry(uint16_t pspSegment);
