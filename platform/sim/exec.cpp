// exec.cpp: the simulated DOS's file-name parsing and EXEC, which runs the stand-in command
// interpreter (shell.cpp) or a program a test registered, and what DOS tells of the program's end.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/sim/services.h"

namespace sim {
namespace {

constexpr uint16_t FileNotFound = 2, PathNotFound = 3, NotEnoughMemory = 8;
constexpr uint16_t PathScanLimit = 512;
constexpr uint8_t TailLimit = 126;   // the length byte's largest value: 127 bytes with the CR
constexpr char InterpreterName[] = "COMMAND.COM";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return IsBlank(c) || (c && std::strchr(":.;,=+", c)); }
bool IsTerminator(char c) { return uint8_t(c) < 0x20 || IsSeparator(c) || std::strchr("\\/\"[]<>|", c); }

// One part of an FCB name from `text` at `at`: up to `size` characters, '*' as question marks to
// the end of the part; characters past the part's size are passed over. Returns the index that
// stopped it.
uint16_t ParsePart(uint16_t ds, uint16_t text, uint16_t at, uint8_t* part, uint16_t size, bool& wildcards) {
    uint16_t filled = 0;
    for (char c; !IsTerminator(c = char(RunByte(ds, text, at))); ++at) {
        if (filled >= size) continue;
        if (c == '*') {
            while (filled < size) part[filled++] = '?';
            wildcards = true;
            continue;
        }
        wildcards |= c == '?';
        part[filled++] = uint8_t(std::toupper(static_cast<unsigned char>(c)));
    }
    return at;
}

bool IsFile(const std::string& hostPath) {
    struct stat info;
    return !hostPath.empty() && stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FileName(const std::string& full) { return full.substr(full.rfind('\\') + 1); }

void CheckFcb(uint16_t segment, uint16_t offset, uint8_t* logged) {
    std::memcpy(logged, Reach(segment, offset, 16), 16);
    bool named = true;
    for (uint16_t i = 1; i <= 11; ++i) named &= logged[i] >= 0x20;
    if (logged[0] > 26 || !named) Abort("EXEC got an FCB that DOS could not have filled");
}

}  // namespace

const Program* RegisteredProgram(const std::string& fullDosPath) {
    auto found = NextRun().programs.find(fullDosPath);
    return found == NextRun().programs.end() ? nullptr : &found->second;
}

// 29h with AL=01h: DS:SI the text, ES:DI the FCB. Leading blanks and one separator are skipped,
// then an optional drive, the name and the extension; SI is left on what stopped the parse.
void ParseFileName(Registers& r) {
    uint8_t options = uint8_t(r.ax);
    if (options != 0x01) Abort("INT 21h 29h is simulated only with option 01h");
    uint16_t at = 0;
    auto next = [&](uint16_t ahead = 0) { return char(RunByte(r.ds, r.si, uint16_t(at + ahead))); };
    while (IsBlank(next())) ++at;
    if (IsSeparator(next())) {
        ++at;
        while (IsBlank(next())) ++at;
    }

    uint8_t fcb[12] = {0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    uint8_t result = 0;
    char letter = char(std::toupper(static_cast<unsigned char>(next())));
    if (letter >= 'A' && letter <= 'Z' && next(1) == ':') {
        fcb[0] = uint8_t(letter - 'A' + 1);
        if (!NextRun().drives.count(letter)) result = 0xFF;
        at = uint16_t(at + 2);
    }
    bool wildcards = false;
    at = ParsePart(r.ds, r.si, at, fcb + 1, 8, wildcards);
    if (next() == '.') at = ParsePart(r.ds, r.si, uint16_t(at + 1), fcb + 9, 3, wildcards);

    std::memcpy(Reach(r.es, r.di, sizeof fcb), fcb, sizeof fcb);
    if (result == 0 && wildcards) result = 1;
    r.ax = uint16_t((r.ax & 0xFF00) | result);
    r.si = uint16_t(r.si + at);
}

// 4B00h: DS:DX the program's ASCIIZ path, ES:BX the parameter block (environment segment, then
// far pointers to the command tail and the two FCBs). Recorded whatever DOS answers.
uint16_t* ExecRequest(Registers& r) {
    if (uint8_t(r.ax) != 0) Abort("INT 21h 4Bh is simulated only as 4B00h");
    State& s = Machine();
    if (s.commandCount >= sizeof s.commands / sizeof s.commands[0]) Abort("too many EXEC calls");
    CommandRun& run = s.commands[s.commandCount++];
    std::memset(&run, 0, sizeof run);

    std::string path = ReadZ(r.ds, r.dx, PathScanLimit);
    if (path.size() >= PathScanLimit) Abort("EXEC got a path without its 00h");
    std::snprintf(run.path, sizeof run.path, "%s", path.c_str());

    const uint8_t* block = Reach(r.es, r.bx, 14);
    auto word = [block](int at) { return uint16_t(block[at] | block[at + 1] << 8); };
    if (word(0) != 0) Abort("EXEC got an environment of its own; only the program's copy is simulated");
    uint16_t tailOffset = word(2), tailSegment = word(4);
    uint8_t length = *Reach(tailSegment, tailOffset, 1);
    if (length > TailLimit) Abort("EXEC got a command tail of " + std::to_string(length) + " bytes");
    std::memcpy(run.tail, Reach(tailSegment, tailOffset, length + 2u), length + 2u);
    if (run.tail[length + 1] != 0x0D) Abort("EXEC got a command tail without its carriage return");
    CheckFcb(word(8), word(6), run.fcb1);
    CheckFcb(word(12), word(10), run.fcb2);
    return &run.error;
}

void Execute(Registers& r) {
    const State& s = Machine();
    const CommandRun& run = s.commands[s.commandCount - 1];
    // DOS opens the file before it looks for memory to load it into.
    std::string path = ReadZ(r.ds, r.dx, PathScanLimit), full = FullDosPath(path);
    const Program* program = RegisteredProgram(full);
    if (path.size() >= sizeof run.path) return Fail(r, PathNotFound);
    if (!program && !IsFile(HostPath(full))) return Fail(r, FileNotFound);
    if (s.memoryBlockParagraphs == uint16_t(TopOfMemory - PspSegment)) return Fail(r, NotEnoughMemory);

    std::string text(reinterpret_cast<const char*>(run.tail + 1), run.tail[0]);
    Machine().childEnd = 0;
    if (program) {
        (*program)(text);
    } else if (FileName(full) == InterpreterName) {
        CommandInterpreter(text);   // ends as the last program it ran ended, as some interpreters hand it back
    } else {
        Abort("EXEC of " + full + ": a file the simulation cannot run");
    }
    Succeed(r);
}

// 4Dh: AX how the last program ended, told once.
void ChildEnd(Registers& r) {
    r.ax = Machine().childEnd;
    Machine().childEnd = 0;
}

}  // namespace sim
