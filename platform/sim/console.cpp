// console.cpp: the simulated DOS console: the keyboard as DOS reads it, direct console input,
// buffered line input, and standard output to the screen or to a redirected file.
#include <cstdio>

#include "platform/sim/services.h"

namespace sim {
namespace {

constexpr uint16_t BiosData = 0x40, Head = 0x1A, Tail = 0x1C, RingStart = 0x1E, RingEnd = 0x3E;
constexpr uint8_t CtrlC = 0x03, Bell = 0x07, Backspace = 0x08, Return = 0x0D;
constexpr uint16_t HeldMark = 0x100;

// Nothing else ever types in the simulation, so a program that keeps polling would spin forever.
constexpr uint32_t PollsBeforeGivingUp = 10000;

bool InRing(uint16_t at) { return at >= RingStart && at < RingEnd && at % 2 == 0; }

void Show(const char* text) {
    for (; *text; ++text) TeletypeOut(uint8_t(*text));
}

// DOS's default Ctrl-C handling: echo, then end the program.
[[noreturn]] void Cancel() {
    Show("^C\r\n");
    State& s = Machine();
    s.canceled = true;
    s.ended = true;
    s.exitCode = 0;
    throw Ended{};
}

void Capture(const std::string& bytes) {
    State& s = Machine();
    for (char c : bytes)
        if (s.outputLength < sizeof s.output) s.output[s.outputLength++] = uint8_t(c);
}

}  // namespace

bool NextKey(uint16_t& key, bool peek) {
    uint16_t head = Read16(BiosData, Head), tail = Read16(BiosData, Tail);
    if (!InRing(head) || !InRing(tail)) Abort("the type-ahead head or tail lies outside the ring");
    if (head != tail) {
        key = Read16(BiosData, head);
        if (!peek) Write16(BiosData, Head, uint16_t(head + 2 == RingEnd ? RingStart : head + 2));
        return true;
    }
    State& s = Machine();
    const std::vector<uint16_t>& typed = NextRun().keys;
    if (s.keysTaken >= typed.size()) return false;
    static uint32_t changedBefore = 0;   // the run's own: each run is a child of its own
    auto change = NextRun().beforeKey.find(s.keysTaken);
    if (change != NextRun().beforeKey.end() && changedBefore <= s.keysTaken) {
        changedBefore = s.keysTaken + 1;
        change->second();
    }
    key = typed[s.keysTaken];
    if (!peek) ++s.keysTaken;
    return true;
}

// DL=FFh only: a character if one waits (zero flag clear), else zero flag set. An extended key
// comes as 00h, and its scan code at the next call.
void DirectConsole(Registers& r) {
    if (uint8_t(r.dx) != 0xFF) Abort("INT 21h 06h output is not simulated");
    State& s = Machine();
    uint16_t key = 0;
    if (s.heldScan) {
        key = uint8_t(s.heldScan);
        s.heldScan = 0;
    } else if (NextKey(key)) {
        if (uint8_t(key) == 0) s.heldScan = uint16_t(HeldMark | key >> 8);
    } else {
        if (++s.emptyPolls >= PollsBeforeGivingUp) Abort("the program keeps polling for a key, and the test typed no more");
        r.ax &= 0xFF00;
        r.zero = true;
        return;
    }
    s.emptyPolls = 0;
    r.ax = uint16_t((r.ax & 0xFF00) | uint8_t(key));
    r.zero = false;
}

// DOS line input with its editing reduced to typed characters, backspace and Enter; there is no
// template, so extended keys do nothing.
void BufferedInput(Registers& r) {
    uint8_t capacity = Read8(r.ds, r.dx);
    if (capacity == 0) return;
    uint8_t* line = Reach(r.ds, r.dx, capacity + 2u);
    uint8_t count = 0;
    for (;;) {
        uint16_t key;
        if (!NextKey(key)) Abort("DOS line input waits for a key, and the test typed no more");
        uint8_t c = uint8_t(key);
        if (c == Return) break;
        if (c == CtrlC && !NextRun().lineInputKeepsCtrlC) Cancel();
        if (c == 0) continue;
        if (c == Backspace) {
            if (count > 0) {
                --count;
                Show("\b \b");
            }
            continue;
        }
        if (count + 1 >= capacity) {
            TeletypeOut(Bell);
            continue;
        }
        line[2 + count] = c;
        ++count;
        TeletypeOut(c);
    }
    line[2 + count] = Return;
    line[1] = count;
    TeletypeOut(Return);
}

void WriteHandle(Registers& r) {
    if (r.bx != StandardOutput) return WriteFile(r);
    const Setup& setup = NextRun();
    std::string bytes;
    if (r.cx) bytes.assign(reinterpret_cast<const char*>(Reach(r.ds, r.dx, r.cx)), r.cx);
    if (setup.redirectOutput.empty()) {
        for (char c : bytes) TeletypeOut(uint8_t(c));
    } else {
        std::FILE* file = std::fopen(setup.redirectOutput.c_str(), "ab");
        if (!file) Abort("standard output cannot be redirected to " + setup.redirectOutput);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    Capture(bytes);
    r.ax = uint16_t(bytes.size());
    Succeed(r);
}

}  // namespace sim
