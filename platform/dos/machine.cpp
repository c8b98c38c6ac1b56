// machine.cpp: the platform primitives on a real PC in real mode that need no instruction of their
// own; those that do are 8086 assembly (machine.S, interrupt.S).
#include "platform/platform.h"

#include <stddef.h>

#include "platform/dos/interrupt_registers.h"   // the build's, from interrupt_registers.inc

// interrupt.S moves each register as a word and each flag as a byte, at the offsets of its .inc.
#define REGISTERS_FIELD(field, offset, bytes)                                                   \
    static_assert(offsetof(Registers, field) == (offset) && sizeof Registers::field == (bytes), \
                  "Registers::" #field " lies where interrupt.S reads it")
REGISTERS_FIELD(ax, REGISTERS_AX, 2);
REGISTERS_FIELD(bx, REGISTERS_BX, 2);
REGISTERS_FIELD(cx, REGISTERS_CX, 2);
REGISTERS_FIELD(dx, REGISTERS_DX, 2);
REGISTERS_FIELD(si, REGISTERS_SI, 2);
REGISTERS_FIELD(di, REGISTERS_DI, 2);
REGISTERS_FIELD(ds, REGISTERS_DS, 2);
REGISTERS_FIELD(es, REGISTERS_ES, 2);
REGISTERS_FIELD(carry, REGISTERS_CARRY, 1);
REGISTERS_FIELD(zero, REGISTERS_ZERO, 1);
#undef REGISTERS_FIELD

extern "C" void platform_interrupt(uint8_t vector, Registers* r);   // interrupt.S
extern "C" void critical_error_entry();
extern "C" char __stack_top[];
extern "C" uint8_t __startup_start[];   // the layout's: where the start-up code begins
extern "C" uint8_t freed_code_stop[];   // freed_code.S: behind the fill, the last of the start-up code

void Interrupt(uint8_t vector, Registers& r) { platform_interrupt(vector, &r); }

uint16_t NearOffset(const void* buffer) { return uint16_t(reinterpret_cast<uintptr_t>(buffer)); }

void DiscardStartup() {
    constexpr uint8_t Halt = 0xF4;
    __builtin_memset(__startup_start, Halt, uint16_t(freed_code_stop - __startup_start));
}

uint16_t ProgramEnd() { return uint16_t(reinterpret_cast<uintptr_t>(__stack_top)); }

FarAddress CriticalErrorEntry() {
    return {DataSegment(), uint16_t(reinterpret_cast<uintptr_t>(&critical_error_entry))};
}
