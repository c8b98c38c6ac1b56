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

// The program's buffers live in host memory; a DOS call reaches them through windows of the
// program's data segment that NearOffset hands out, each buffer starting one of its own.
constexpr uint16_t WindowSize = 0x2000;
constexpr uint16_t WindowCount = 0x10000 / WindowSize;   // buffers one DOS call may name at once
struct Window {
    const uint8_t* host;   // the bytes at the window's first offset
    uint32_t call;         // the DOS calls made before it was handed out or taken
};
Window windows[WindowCount];
uint16_t nextWindow;

// A run longer than what is left of its window takes the windows it covers, so that an offset the
// program computes inside it still reaches it; a window a buffer of this same call starts cannot
// be taken. Runs past 64 KB exist only because the windows are not the real offsets: served whole.
uint8_t* ProgramBytes(uint16_t offset, uint32_t length) {
    const uint16_t first = offset / WindowSize;
    const Window& start = windows[first];
    if (!start.host) Abort("a DOS call was given an offset in the program's segment where no buffer starts");
    const uint32_t thisCall = Machine().dosCalls - 1;
    for (uint32_t w = first + 1u; w < WindowCount && (w - first) * WindowSize < offset % WindowSize + length; ++w) {
        const uint8_t* covered = start.host + (w - first) * WindowSize;
        if (windows[w].host && windows[w].host != covered && windows[w].call == thisCall)
            Abort("two buffers of one DOS call overlap in the program's segment");
        windows[w] = {covered, start.call};
    }
    return const_cast<uint8_t*>(start.host) + offset % WindowSize;
}

void Guarded(uint32_t address, uint8_t value) {
    State& s = Machine();
    bool allowed = false;
    for (const Area& a : NextRun().guest.writableMemory) allowed |= address >= a.first && address <= a.last;
    if (!allowed && s.strayWrites++ == 0) s.firstStray = address;
    if (s.writeCount < sizeof s.writes / sizeof s.writes[0]) s.writes[s.writeCount++] = {address, value, s.interruptsEnabled};
    s.memory[address] = value;
}

void PutString(uint16_t segment, uint16_t offset, const std::string& text) {
    std::memcpy(Machine().memory + Linear(segment, offset), text.data(), text.size());
}

}  // namespace

extern "C" uint8_t __over_work_area_start[], __over_work_area_end[];

HostArea OverWorkArea() { return {__over_work_area_start, uint32_t(__over_work_area_end - __over_work_area_start)}; }

Setup& NextRun() {
    static Setup setup;
    return setup;
}

State& Machine() { return *SharedState(); }

uint8_t* Reach(uint16_t segment, uint16_t offset, uint32_t length) {
    if (segment == ProgramSegment) return ProgramBytes(offset, length);
    if (offset + length > 0x10000) Abort("a DOS call was given a buffer that runs past the end of its segment");
    uint32_t at = uint32_t(segment) * 16 + offset;
    if (at + length > MemorySize) Abort("a DOS call was given a buffer that runs past the end of memory");
    return Machine().memory + at;
}

uint8_t RunByte(uint16_t segment, uint16_t start, uint16_t index) { return Reach(segment, start, index + 1u)[index]; }

uint8_t Read8(uint16_t segment, uint16_t offset) { return *Reach(segment, offset, 1); }
uint16_t Read16(uint16_t segment, uint16_t offset) {
    const uint8_t* word = Reach(segment, offset, 2);
    return uint16_t(word[0] | word[1] << 8);
}
void Write16(uint16_t segment, uint16_t offset, uint16_t value) {
    uint8_t* word = Reach(segment, offset, 2);
    word[0] = uint8_t(value);
    word[1] = uint8_t(value >> 8);
}

std::string ReadZ(uint16_t segment, uint16_t offset, uint16_t limit) {
    std::string s;
    for (uint16_t i = 0; i < limit; ++i) {
        uint8_t c = RunByte(segment, offset, i);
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

void Abort(const std::string& why) {
    std::snprintf(Machine().abort, sizeof Machine().abort, "%s", why.c_str());
    throw Aborted{};
}

static uint64_t straysOfEarlierRuns;

uint64_t StrayWritesSoFar() { return straysOfEarlierRuns + Machine().strayWrites + Machine().strayFileWrites; }

void Reset() {
    State& s = Machine();
    straysOfEarlierRuns += s.strayWrites + s.strayFileWrites;
    CloseHostFiles();
    RestoreStartup();
    std::memset(&s, 0, sizeof s);
    std::memset(windows, 0, sizeof windows);
    nextWindow = 0;
    const Setup& setup = NextRun();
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
    // The program starts as under DOS: without the texts an earlier run left in its globals, and
    // with what it leaves uncleared holding the pattern.
    if (setup.guest.releaseState) setup.guest.releaseState();
    for (const HostArea& area : setup.guest.uncleared) std::memset(area.bytes, UnclearedPattern, area.size);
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
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string why = Machine().abort;   // what the child said before it stopped, if anything
        std::snprintf(Machine().abort, sizeof Machine().abort, "the run crashed (status %d)%s%s", status,
                      why.empty() ? "" : ": ", why.c_str());
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunHere(const std::function<void()>& body) {
    Reset();
    try {
        body();
    } catch (const Ended&) {
    } catch (const Aborted&) {
    }
    if (NextRun().guest.releaseState) NextRun().guest.releaseState();
    RestoreStartup();
}

bool StartProgram() {
    return Run([] { ProgramEntry(PspSegment); });
}

uint8_t Byte(uint16_t segment, uint16_t offset) { return Machine().memory[Linear(segment, offset)]; }
uint16_t Word(uint16_t segment, uint16_t offset) {
    return uint16_t(Byte(segment, offset) | Byte(segment, uint16_t(offset + 1)) << 8);
}

std::string Output() { return std::string(reinterpret_cast<const char*>(Machine().output), Machine().outputLength); }

uint16_t VideoSegment() { return NextRun().adapter == Adapter::Monochrome ? 0xB000 : 0xB800; }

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

void PokeCells(uint16_t segment, uint16_t offset, const uint8_t* bytes, uint16_t count, uint8_t high) {
    for (uint16_t i = 0; i < count; ++i, offset = uint16_t(offset + 2)) PokeWord(segment, offset, uint16_t(high << 8 | bytes[i]));
}

uint8_t PortIn(uint16_t port) { return sim::PortRead(port); }

void DisableInterrupts() { sim::Machine().interruptsEnabled = false; }
void EnableInterrupts() { sim::Machine().interruptsEnabled = true; }

uint16_t DataSegment() { return sim::ProgramSegment; }

uint16_t NearOffset(const void* buffer) {
    auto* p = static_cast<const uint8_t*>(buffer);
    uint32_t calls = sim::Machine().dosCalls;
    for (uint16_t w = 0; w < sim::WindowCount; ++w)
        if (sim::windows[w].host == p) {
            sim::windows[w].call = calls;
            return uint16_t(w * sim::WindowSize);
        }
    // A window handed out for the call being made stays its buffer's, however long ago the
    // buffer first got it.
    uint16_t w = sim::nextWindow;
    for (uint16_t tried = 0; sim::windows[w].host && sim::windows[w].call == calls; w = uint16_t((w + 1) % sim::WindowCount))
        if (++tried == sim::WindowCount) sim::Abort("one DOS call names more buffers than the simulation has windows");
    sim::nextWindow = uint16_t((w + 1) % sim::WindowCount);
    sim::windows[w] = {p, calls};
    return uint16_t(w * sim::WindowSize);
}

uint16_t ProgramEnd() { return sim::NextRun().guest.programEnd; }

FarAddress CriticalErrorEntry() { return {0xF000, 0x0024}; }
