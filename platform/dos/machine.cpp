// machine.cpp: the platform primitives on a real PC in real mode that need no instruction of their
// own; those that do are 8086 assembly (machine.S, interrupt.S).
#include "platform/platform.h"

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
