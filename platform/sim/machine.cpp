// machine.cpp: the simulated PC's memory, the guard on the program's own writes, the platform
// primitives of the host build, and runs in a child process.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/sim/services.h"

namespace sim {
namespace {

State* SharedState() {
    static State* state = static_cast<State*>(
        mmap(nullptr, sizeof(State), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    return state;
}

uint32_t Linear(uint16_t segment, uint16_t offset) { return (uint32_t(segment) * 16 + offset) % MemorySize; }

// The program's buffers live in host memory; a DOS call reaches them through a window of the
// program's data segment that NearOffset hands out, one per buffer.
constexpr uint16_t WindowSize = 0x2000;   // a DOS call reaches at most 8 KB of one buffer
constexpr uint16_t WindowCount = 0x10000 / WindowSize;   // buffers one DOS call may name at once
const uint8_t* windows[WindowCount];
uint16_t nextWindow;

uint8_t* WindowAt(uint16_t offset) {
    const uint8_t* host = windows[offset / WindowSize];
    return host ? const_cast<uint8_t*>(host) + offset % WindowSize : nullptr;
}

// The areas the program itself may write outside its data segment.
struct Area {
    uint32_t first, last;
};
constexpr Area WritableAreas[] = {
    {0x00090, 0x00093},   // the INT 24h vector
    {0x0041A, 0x0043D},   // keyboard head, tail and ring
    {0xB0000, 0xBFFFF},   // video memory
};

void Guarded(uint32_t address, uint8_t value) {
    State& s = Machine();
    bool allowed = false;
    for (const Area& a : WritableAreas) allowed |= address >= a.first && address <= a.last;
    if (!allowed && s.strayWrites++ == 0) s.firstStray = address;
    if (s.writeCount < sizeof s.writes / sizeof s.writes[0]) s.writes[s.writeCount++] = {address, value, s.interruptsEnabled};
    s.memory[address] = value;
}

void PutString(uint16_t segment, uint16_t offset, const std::string& text) {
    std::memcpy(Machine().memory + Linear(segment, offset), text.data(), text.size());
}

}  // namespace

Setup& Config() {
    static Setup setup;
    return setup;
}

State& Machine() { return *SharedState(); }

uint8_t* At(uint16_t segment, uint16_t offset) {
    if (segment == ProgramSegment)
        if (uint8_t* host = WindowAt(offset)) return host;
    return Machine().memory + Linear(segment, offset);
}

uint8_t Read8(uint16_t segment, uint16_t offset) { return *At(segment, offset); }
uint16_t Read16(uint16_t segment, uint16_t offset) {
    return uint16_t(Read8(segment, offset) | Read8(segment, uint16_t(offset + 1)) << 8);
}
void Write8(uint16_t segment, uint16_t offset, uint8_t value) { *At(segment, offset) = value; }
void Write16(uint16_t segment, uint16_t offset, uint16_t value) {
    Write8(segment, offset, uint8_t(value));
    Write8(segment, uint16_t(offset + 1), uint8_t(value >> 8));
}

std::string ReadZ(uint16_t segment, uint16_t offset, uint16_t limit) {
    std::string s;
    for (uint16_t i = 0; i < limit; ++i) {
        uint8_t c = Read8(segment, uint16_t(offset + i));
        if (c == 0) break;
        s += char(c);
    }
    return s;
}

void Fail(Registers& r, uint16_t code) {
    r.ax = code;
    r.carry = true;
}

void Succeed(Registers& r) { r.carry = false; }

bool FaultFires(int& countdown) { return countdown > 0 && --countdown == 0; }

void Abort(const std::string& why) {
    std::snprintf(Machine().abort, sizeof Machine().abort, "%s", why.c_str());
    throw Aborted{};
}

static uint64_t straysOfEarlierRuns;

uint64_t StrayWritesSoFar() { return straysOfEarlierRuns + Machine().strayWrites + Machine().strayFileWrites; }

void Reset() {
    State& s = Machine();
    straysOfEarlierRuns += s.strayWrites + s.strayFileWrites;
    std::memset(&s, 0, sizeof s);
    std::memset(windows, 0, sizeof windows);
    nextWindow = 0;
    const Setup& setup = Config();
    s.interruptsEnabled = true;

    // Every vector points at an IRET in the simulated BIOS; INT 24h at DOS's own handler.
    for (uint16_t v = 0; v < 256; ++v) {
        PutString(0, uint16_t(v * 4), std::string("\x00\x00\x00\xF0", 4));
    }
    PutString(0, 0x90, std::string("\x00\x01\x70\x00", 4));

    // BIOS data area: keyboard ring empty, CRT port and rows by adapter.
    uint8_t* bda = s.memory + 0x400;
    bda[0x1A] = 0x1E;
    bda[0x1C] = 0x1E;
    bool mono = setup.adapter == Adapter::Monochrome;
    bda[0x63] = mono ? 0xB4 : 0xD4;
    bda[0x64] = 0x03;
    bda[0x84] = setup.adapter == Adapter::Vga50 ? 49 : setup.adapter == Adapter::Ega25 ? 24 : 0;

    // The environment, the program's path behind it, and the PSP that points at it.
    uint16_t at = 0;
    for (const std::string& var : setup.environment) {
        PutString(EnvironmentSegment, at, var);
        at = uint16_t(at + var.size() + 1);
    }
    if (setup.environment.empty()) ++at;
    ++at;
    if (!setup.programPath.empty()) {
        s.memory[Linear(EnvironmentSegment, at)] = 1;
        PutString(EnvironmentSegment, uint16_t(at + 2), setup.programPath);
    }
    PutString(PspSegment, 0, std::string("\xCD\x20", 2));
    s.memory[Linear(PspSegment, 2)] = uint8_t(TopOfMemory);
    s.memory[Linear(PspSegment, 3)] = uint8_t(TopOfMemory >> 8);
    s.memory[Linear(PspSegment, 0x2C)] = uint8_t(EnvironmentSegment);
    s.memory[Linear(PspSegment, 0x2D)] = uint8_t(EnvironmentSegment >> 8);
    s.memoryBlockParagraphs = uint16_t(TopOfMemory - PspSegment);

    s.currentDrive = uint8_t(setup.currentDrive - 'A');
}

bool Run(const std::function<void()>& body) {
    Reset();
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        alarm(20);
        try {
            body();
        } catch (const Ended&) {
        } catch (const Aborted&) {
        }
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::snprintf(Machine().abort, sizeof Machine().abort, "the run crashed (status %d)", status);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool StartProgram() {
    return Run([] { ProgramEntry(PspSegment); });
}

uint8_t Byte(uint16_t segment, uint16_t offset) { return Machine().memory[Linear(segment, offset)]; }
uint16_t Word(uint16_t segment, uint16_t offset) {
    return uint16_t(Byte(segment, offset) | Byte(segment, uint16_t(offset + 1)) << 8);
}

std::string Output() { return std::string(reinterpret_cast<const char*>(Machine().output), Machine().outputLength); }

uint16_t VideoSegment() { return Config().adapter == Adapter::Monochrome ? 0xB000 : 0xB800; }

std::string ScreenRow(int row) {
    std::string s;
    for (int c = 0; c < 80; ++c) s += char(Byte(VideoSegment(), uint16_t((row - 1) * 160 + c * 2)));
    return s;
}

uint8_t AttributeAt(int row, int column) {
    return Byte(VideoSegment(), uint16_t((row - 1) * 160 + (column - 1) * 2 + 1));
}

std::vector<uint16_t> TypeAhead() {
    std::vector<uint16_t> keys;
    for (uint16_t at = Word(0x40, 0x1A); at != Word(0x40, 0x1C) && keys.size() < 16;) {
        keys.push_back(Word(0x40, at));
        at = uint16_t(at + 2 >= 0x3E ? 0x1E : at + 2);
    }
    return keys;
}

std::string CurrentDirectory() {
    const State& s = Machine();
    return std::string(1, char('A' + s.currentDrive)) + ":\\" + s.currentDirectory[s.currentDrive];
}

}  // namespace sim

// ---- The platform primitives over the simulated PC ---------------------------------------------

void Interrupt(uint8_t vector, Registers& r) {
    switch (vector) {
        case 0x10: sim::VideoService(r); break;
        case 0x21: sim::DosService(r); break;
        default: sim::Abort("INT " + std::to_string(vector) + " is not simulated");
    }
}

uint8_t PeekByte(uint16_t segment, uint16_t offset) { return sim::Machine().memory[sim::Linear(segment, offset)]; }
uint16_t PeekWord(uint16_t segment, uint16_t offset) { return sim::Word(segment, offset); }
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) { sim::Guarded(sim::Linear(segment, offset), value); }
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    sim::Guarded(sim::Linear(segment, offset), uint8_t(value));
    sim::Guarded(sim::Linear(segment, uint16_t(offset + 1)), uint8_t(value >> 8));
}

uint8_t PortIn(uint16_t port) { return sim::PortRead(port); }

void DisableInterrupts() { sim::Machine().interruptsEnabled = false; }
void EnableInterrupts() { sim::Machine().interruptsEnabled = true; }

uint16_t DataSegment() { return sim::ProgramSegment; }

uint16_t NearOffset(const void* buffer) {
    // Each buffer starts a window of its own, so that a buffer never runs into the next window.
    auto* p = static_cast<const uint8_t*>(buffer);
    for (uint16_t w = 0; w < sim::WindowCount; ++w)
        if (sim::windows[w] == p) return uint16_t(w * sim::WindowSize);
    uint16_t w = sim::nextWindow;
    sim::nextWindow = uint16_t((w + 1) % sim::WindowCount);
    sim::windows[w] = p;
    return uint16_t(w * sim::WindowSize);
}

// Where the data and stack of a program of the real one's size end.
uint16_t ProgramEnd() { return 0xC000; }

FarAddress CriticalErrorEntry() { return {0xF000, 0x0024}; }
