// command.cpp: one command line through the command interpreter that COMSPEC names, or one program
// run by DOS itself, with how it ended.
#include "runtime/internal.h"

namespace {

constexpr uint16_t EnvironmentLimit = 32768;   // DOS never makes an environment larger
constexpr uint8_t VariableName[] = {'C', 'O', 'M', 'S', 'P', 'E', 'C', '='};
constexpr uint16_t VariableNameLength = sizeof VariableName;
constexpr uint8_t TailPrefix[] = {' ', '/', 'C', ' '};
constexpr uint16_t TailPrefixLength = sizeof TailPrefix;
constexpr uint8_t CarriageReturn = 0x0D;
constexpr uint8_t ParseSkippingSeparators = 0x01;
constexpr uint16_t TailTextLimit = CommandTextLimit + TailPrefixLength;   // behind the length byte, before the CR

constexpr uint16_t FcbSize = 37;
constexpr uint16_t FcbNameSize = 11;
constexpr uint16_t PathAndTailSize = 384;

// Two unopened FCBs, then the interpreter's path with its 00h and, right behind it, the tail.
struct WorkArea {
    uint8_t fcb1[FcbSize];
    uint8_t fcb2[FcbSize];
    uint8_t pathAndTail[PathAndTailSize];
};
static_assert(sizeof(WorkArea) == 458, "the work area is two FCBs and 384 bytes");

// DOS's EXEC parameter block for 4B00h.
struct ExecBlock {
    uint16_t environment;
    uint16_t tailOffset, tailSegment;
    uint16_t fcb1Offset, fcb1Segment;
    uint16_t fcb2Offset, fcb2Segment;
};

ExecBlock exec;

WorkArea& ClearedWorkArea() {
    WorkArea& work = ServiceArea<WorkArea>();
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&work);
    for (uint16_t i = 0; i < sizeof work; ++i) bytes[i] = 0;
    for (uint16_t i = 1; i <= FcbNameSize; ++i) work.fcb1[i] = work.fcb2[i] = ' ';
    return work;
}

bool IsComspec(uint16_t environment, uint16_t at) {
    for (uint16_t i = 0; i < VariableNameLength; ++i)
        if (PeekByte(environment, uint16_t(at + i)) != VariableName[i]) return false;
    return true;
}

// The offset of the COMSPEC value in the environment, or false when the strings end without one
// (or the environment runs on past what DOS ever makes).
bool FindComspec(uint16_t environment, uint16_t& value) {
    uint16_t at = 0;
    while (at < EnvironmentLimit && PeekByte(environment, at) != 0) {
        if (IsComspec(environment, at)) {
            value = uint16_t(at + VariableNameLength);
            return true;
        }
        while (at < EnvironmentLimit && PeekByte(environment, at) != 0) ++at;
        ++at;
    }
    return false;
}

// Copies the value with its 00h to the start of the area, if it leaves `reserve` bytes behind it.
// Returns the offset just past the 00h, or 0 when it does not fit. `reserve` is at most
// CommandTextLimit + 6, so i + reserve stays far below 65,536.
uint16_t CopyInterpreterPath(WorkArea& work, uint16_t environment, uint16_t value, uint16_t reserve) {
    for (uint16_t i = 0; i + reserve < PathAndTailSize; ++i) {
        uint8_t c = PeekByte(environment, uint16_t(value + i));
        work.pathAndTail[i] = c;
        if (c == 0) return uint16_t(i + 1);
    }
    return 0;
}

// DOS's tail: a length byte, the prefix, the text and a carriage return; for no text, 00h 0Dh.
void BuildTail(uint8_t* tail, const uint8_t* prefix, uint16_t prefixLength, const Text& text) {
    uint16_t n = LengthOf(text);
    if (n == 0) {
        tail[1] = CarriageReturn;
        return;
    }
    tail[0] = uint8_t(n + prefixLength);
    for (uint16_t i = 0; i < prefixLength; ++i) tail[1 + i] = prefix[i];
    const uint8_t* bytes = text.Bytes();
    for (uint16_t i = 0; i < n; ++i) tail[1 + prefixLength + i] = bytes[i];
    tail[1 + prefixLength + n] = CarriageReturn;
}

// Fills an FCB from the text at `from` with DOS 29h; returns where the parse stopped.
uint16_t ParseIntoFcb(uint16_t from, uint8_t* fcb) {
    Registers r = DosRequest(0x29, ParseSkippingSeparators);
    r.si = from;
    r.di = NearOffset(fcb);
    CallDos(r);
    return r.si;
}

// The program's path stands with its 00h at the start of the area; the tail, `prefix` and `text`,
// goes right behind it at `tailAt`, the FCBs are filled from the text, and DOS runs the program.
// Whether DOS started it.
bool Execute(WorkArea& work, uint16_t tailAt, const uint8_t* prefix, uint16_t prefixLength, const Text& text) {
    uint8_t* tail = work.pathAndTail + tailAt;
    BuildTail(tail, prefix, prefixLength, text);

    if (LengthOf(text)) {
        uint16_t stopped = ParseIntoFcb(NearOffset(tail + 1 + prefixLength), work.fcb1);
        ParseIntoFcb(stopped, work.fcb2);
    }

    uint16_t segment = DataSegment();
    exec = {0, NearOffset(tail), segment, NearOffset(work.fcb1), segment, NearOffset(work.fcb2), segment};
    Registers r = DosRequest(0x4B, 0x00);
    r.dx = NearOffset(work.pathAndTail);
    r.bx = NearOffset(&exec);
    CallDos(r);
    return DosOutcome(r);
}

}  // namespace

bool RunCommand(const Text& command) {
    WorkArea& work = ClearedWorkArea();
    if (LengthOf(command) > CommandTextLimit) return RunOutcome(ErrorCommandTooLong);

    uint16_t environment = PeekWord(PspSegment(), EnvironmentSegmentWord);
    uint16_t value;
    if (!FindComspec(environment, value)) return RunOutcome(ErrorNoComspec);
    // The length is at most CommandTextLimit here: the sum stays within 16 bits.
    uint16_t tailSize = LengthOf(command) ? uint16_t(LengthOf(command) + TailPrefixLength + 2) : 2;
    uint16_t tailAt = CopyInterpreterPath(work, environment, value, tailSize);
    if (tailAt == 0) return RunOutcome(ErrorCommandTooLong);
    return Execute(work, tailAt, TailPrefix, TailPrefixLength, command);
}

bool RunProgram(const Text& path, const Text& arguments, uint16_t& end) {
    WorkArea& work = ClearedWorkArea();
    uint16_t n = LengthOf(path);
    if (LengthOf(arguments) > TailTextLimit || uint32_t(n) + LengthOf(arguments) + 3 > PathAndTailSize)
        return RunOutcome(ErrorCommandTooLong);
    const uint8_t* name = path.Bytes();
    for (uint16_t i = 0; i < n; ++i) work.pathAndTail[i] = name[i];
    if (!Execute(work, uint16_t(n + 1), nullptr, 0, arguments)) return false;
    end = LastProgramEnd();
    return true;
}

uint16_t LastProgramEnd() { return DosResult(0x4D).ax; }
