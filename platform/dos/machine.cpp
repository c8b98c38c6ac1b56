// machine.cpp: the platform primitives on a real PC in real mode. FS carries far accesses, so that
// DS and ES keep the program's segment that compiled code assumes.
#include "platform/platform.h"

extern "C" ASSEMBLY_CALL void platform_interrupt(uint32_t vector, Registers* r);
extern "C" void critical_error_entry();
extern "C" char __stack_top[];
extern "C" uint8_t __startup_start[];   // the layout's: where the start-up code begins
extern "C" uint8_t freed_code_stop[];   // freed_code.S: behind the fill, the last of the start-up code

void Interrupt(uint8_t vector, Registers& r) { platform_interrupt(vector, &r); }

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %1, %%fs\n\tmovb %%fs:(%%bx), %0" : "=q"(value) : "r"(segment), "b"(offset) : "memory");
    return value;
}

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
    uint16_t value;
    asm volatile("movw %1, %%fs\n\tmovw %%fs:(%%bx), %0" : "=r"(value) : "r"(segment), "b"(offset) : "memory");
    return value;
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile("movw %0, %%fs\n\tmovb %2, %%fs:(%%bx)" : : "r"(segment), "b"(offset), "q"(value) : "memory");
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    asm volatile("movw %0, %%fs\n\tmovw %2, %%fs:(%%bx)" : : "r"(segment), "b"(offset), "r"(value) : "memory");
}

// ES is the far segment here, for STOSW; DI wraps within it as the offsets must.
void PokeCells(uint16_t segment, uint16_t offset, const uint8_t* bytes, uint16_t count, uint8_t high) {
    if (count == 0) return;
    uint16_t cell = uint16_t(high << 8);
    asm volatile("pushw %%es\n\tmovw %w4, %%es\n"
                 "1:\tlodsb\n\tstosw\n\tloop 1b\n\t"
                 "popw %%es"
                 : "+S"(bytes), "+D"(offset), "+c"(count), "+a"(cell)
                 : "r"(segment)
                 : "memory");
}

uint8_t PortIn(uint16_t port) {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "d"(port));
    return value;
}

void DisableInterrupts() { asm volatile("cli" ::: "memory"); }
void EnableInterrupts() { asm volatile("sti" ::: "memory"); }

uint16_t DataSegment() {
    uint16_t segment;
    asm("movw %%ds, %0" : "=r"(segment));
    return segment;
}

uint16_t NearOffset(const void* buffer) { return uint16_t(reinterpret_cast<uintptr_t>(buffer)); }

void DiscardStartup() {
    constexpr uint8_t Halt = 0xF4;
    __builtin_memset(__startup_start, Halt, uint16_t(freed_code_stop - __startup_start));
}

uint16_t ProgramEnd() { return uint16_t(reinterpret_cast<uintptr_t>(__stack_top)); }

FarAddress CriticalErrorEntry() {
    return {DataSegment(), uint16_t(reinterpret_cast<uintptr_t>(&critical_error_entry))};
}
