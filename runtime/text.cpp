// text.cpp: the program's text space, with reclaiming, and the operations on texts and numbers.
#include "runtime/internal.h"

uint16_t ZeroTerminatedLength(const char* s) {
    uint16_t n = 0;
    while (s[n]) ++n;
    return n;
}

namespace {

// Each held text is a block in the space: a 2-byte header, then its bytes. The header names the
// text's slot, or marks a freed block with its length so that reclaiming can step over it; so a
// space holds at most 32,768 bytes.
constexpr uint16_t FreedMark = 0x8000;
constexpr uint16_t Header = 2;

uint8_t* const& space = ProgramTextSpace.bytes;
TextSlot* const& slots = ProgramTextSpace.slots;
uint16_t top;    // blocks are handed out from here; reclaiming moves it down
uint16_t held;   // bytes of all held blocks, headers included

// In the machine's own byte order: only this file writes and reads them.
void PutHeader(uint16_t at, uint16_t value) { __builtin_memcpy(space + at, &value, Header); }

uint16_t HeaderAt(uint16_t at) {
    uint16_t value;
    __builtin_memcpy(&value, space + at, Header);
    return value;
}

void Reclaim() {
    uint16_t to = 0;
    for (uint16_t from = 0; from < top;) {
        uint16_t header = HeaderAt(from);
        if (header & FreedMark) {
            from = uint16_t(from + Header + (header & ~FreedMark));
            continue;
        }
        uint16_t size = Header + slots[header].length;
        __builtin_memmove(space + to, space + from, size);
        slots[header].offset = uint16_t(to + Header);
        to = uint16_t(to + size);
        from = uint16_t(from + size);
    }
    top = to;
}

int16_t FreeSlot() {
    for (uint16_t i = 1; i <= ProgramTextSpace.slotCount; ++i)
        if (slots[i].offset == 0) return int16_t(i);
    return EmptySlot;
}

// Hands out a block for up to `wanted` bytes, cut to what is free; the empty text's slot for nothing.
int16_t Allocate(uint32_t wanted, uint16_t& granted) {
    granted = 0;
    if (wanted == 0) return EmptySlot;
    uint16_t free = uint16_t(ProgramTextSpace.size - held);
    uint32_t length = wanted;
    if (length + Header > free) {
        RunOutcome(ErrorTextSpace);
        if (free <= Header) return EmptySlot;
        length = free - Header;
    }
    int16_t slot = FreeSlot();
    if (slot == EmptySlot) {
        RunOutcome(ErrorTextSpace);
        return EmptySlot;
    }
    if (top + Header + length > ProgramTextSpace.size) Reclaim();
    PutHeader(top, uint16_t(slot));
    slots[slot] = {uint16_t(top + Header), uint16_t(length)};
    top = uint16_t(top + Header + length);
    held = uint16_t(held + Header + length);
    granted = uint16_t(length);
    return slot;
}

}  // namespace

uint16_t TextSpaceSize() { return ProgramTextSpace.size; }

uint16_t TextSpaceFree() { return uint16_t(ProgramTextSpace.size - held); }

void EmptyTextSpace() {
    if (held == 0) top = 0;
}

TextBuilder::TextBuilder(uint16_t wanted) : slot_(Allocate(wanted, capacity_)) {}

uint8_t* TextBuilder::Bytes() { return space + slots[slot_].offset; }

Text TextBuilder::Finish() {
    Text made;
    made.slot_ = slot_;
    slot_ = EmptySlot;
    return made;
}

void Text::Release() {
    if (slot_ == EmptySlot) return;
    TextSlot& s = slots[slot_];
    PutHeader(uint16_t(s.offset - Header), uint16_t(FreedMark | s.length));
    held = uint16_t(held - Header - s.length);
    s.offset = 0;
    slot_ = EmptySlot;
}

const uint8_t* Text::Bytes() const { return space + slots[slot_].offset; }

uint16_t LengthOf(const Text& t) { return slots[t.slot_].length; }

// Copies bytes that lie outside the text space, since making the text may move what is inside it.
static Text CopyOf(const void* bytes, uint16_t length) {
    TextBuilder b(length);
    __builtin_memcpy(b.Bytes(), bytes, b.Capacity());
    return b.Finish();
}

Text::Text(const void* bytes, uint16_t length) : Text(CopyOf(bytes, length)) {}

Text::Text(const char* zeroTerminated) : Text(zeroTerminated, ZeroTerminatedLength(zeroTerminated)) {}

Text::Text(const Text& other) : slot_(EmptySlot) { *this = other; }

Text::~Text() { Release(); }

Text& Text::operator=(const Text& other) {
    if (this == &other) return *this;
    if (LengthOf(other) == 0) {
        Release();
        return *this;
    }
    TextBuilder b(LengthOf(other));
    if (b.Capacity() == 0) return *this;   // no room at all: the variable keeps its value
    __builtin_memcpy(b.Bytes(), other.Bytes(), b.Capacity());
    return *this = b.Finish();
}

Text& Text::operator=(Text&& other) {
    if (this == &other) return *this;
    Release();
    slot_ = other.slot_;
    other.slot_ = EmptySlot;
    return *this;
}

namespace {

// One side of a concatenation: a held text, whose bytes are looked up only once the result is made
// (making it may move them), or a constant.
struct Part {
    const Text* text;
    const char* constant;
    uint16_t Length() const { return text ? LengthOf(*text) : ZeroTerminatedLength(constant); }
    const uint8_t* Bytes() const { return text ? text->Bytes() : reinterpret_cast<const uint8_t*>(constant); }
};

Text Join(Part a, Part b) {
    uint16_t lengthA = a.Length(), lengthB = b.Length();
    uint32_t wanted = uint32_t(lengthA) + lengthB;
    TextBuilder built(wanted > 0xFFFF ? 0xFFFF : uint16_t(wanted));
    uint16_t fromA = lengthA < built.Capacity() ? lengthA : built.Capacity();
    uint8_t* to = built.Bytes();
    __builtin_memcpy(to, a.Bytes(), fromA);
    __builtin_memcpy(to + fromA, b.Bytes(), built.Capacity() - fromA);
    return built.Finish();
}

int Compare(const uint8_t* pa, uint16_t la, const uint8_t* pb, uint16_t lb) {
    uint16_t n = la < lb ? la : lb;
    for (uint16_t i = 0; i < n; ++i)
        if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
    return la == lb ? 0 : (la < lb ? -1 : 1);
}

}  // namespace

Text Concat(const Text& a, const Text& b) { return Join({&a, nullptr}, {&b, nullptr}); }
Text Concat(const char* constant, const Text& b) { return Join({nullptr, constant}, {&b, nullptr}); }
Text Concat(const Text& a, const char* constant) { return Join({&a, nullptr}, {nullptr, constant}); }
Text Concat(const char* a, const char* b) { return Join({nullptr, a}, {nullptr, b}); }

int CompareText(const Text& a, const Text& b) { return Compare(a.Bytes(), LengthOf(a), b.Bytes(), LengthOf(b)); }

int CompareText(const Text& a, const char* constant) {
    return Compare(a.Bytes(), LengthOf(a), reinterpret_cast<const uint8_t*>(constant), ZeroTerminatedLength(constant));
}

namespace {

// The `count` bytes from index `from` on (counted from 0), fewer where t ends first.
Text Slice(const Text& t, uint16_t from, uint16_t count) {
    uint16_t rest = uint16_t(LengthOf(t) - from);
    TextBuilder built(count < rest ? count : rest);
    __builtin_memcpy(built.Bytes(), t.Bytes() + from, built.Capacity());
    return built.Finish();
}

}  // namespace

Text LeftOf(const Text& t, uint16_t count) { return Slice(t, 0, count); }

// Byte number `start` is the first: 0 or a start past the end gives the empty text.
Text MidOf(const Text& t, uint16_t start, uint16_t count) {
    if (start == 0 || start > LengthOf(t)) return Text();
    return Slice(t, uint16_t(start - 1), count);
}

Text UpperOf(const Text& t) {
    TextBuilder built(LengthOf(t));
    const uint8_t* from = t.Bytes();
    uint8_t* to = built.Bytes();
    for (uint16_t i = 0; i < built.Capacity(); ++i) {
        uint8_t c = from[i];
        to[i] = (c >= 'a' && c <= 'z') ? uint8_t(c - 0x20) : c;
    }
    return built.Finish();
}

Text CharOf(int16_t code) {
    uint8_t byte = uint8_t(code);
    return Text(&byte, 1);
}

int32_t ParseNumber(const Text& t) {
    const uint8_t* p = t.Bytes();
    uint16_t n = LengthOf(t), i = 0;
    while (i < n && p[i] == ' ') ++i;
    bool negative = i < n && p[i] == '-';
    if (negative) ++i;
    uint32_t value = 0;
    for (; i < n; ++i) {
        if (p[i] == ' ') continue;
        if (p[i] < '0' || p[i] > '9') break;
        value = value * 10 + uint32_t(p[i] - '0');
    }
    return int32_t(negative ? 0u - value : value);
}

Text FormatNumber(int32_t n) {
    char digits[11];
    uint16_t at = sizeof digits;
    uint32_t magnitude = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
    do {
        digits[--at] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (n < 0) digits[--at] = '-';
    return Text(digits + at, uint16_t(sizeof digits - at));
}

void ReleaseText(Text& v) { v = Text(); }
