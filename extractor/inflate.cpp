// inflate.cpp: the deflate decoder: stored, fixed and dynamic Huffman blocks over a 32 KB window.
#include <stddef.h>

#include "extractor/extractor.h"

namespace {

constexpr uint16_t EndOfBlock = 256, FirstLengthSymbol = 257;
constexpr uint16_t LengthCodes = 29, DistanceCodes = 30;
constexpr uint16_t MostLiterals = 286, MostDistances = 30;
constexpr uint16_t FixedLiterals = 288, FixedDistances = 32;   // the fixed codes hold two symbols more each
constexpr uint16_t CodeLengthCodes = 19;
constexpr uint8_t LongestCode = 15;
constexpr uint8_t MostLengthExtra = 5, MostDistanceExtra = 13, MostRepeatExtra = 7;

}  // namespace

// Length symbols 257..285 and distance symbols 0..29: the base value and its extra bits. The DOS
// build's 8086 symbol loop (platform/dos/inflate_symbols.s) reads them by these names.
namespace deflate {
[[gnu::used]] extern const uint16_t LengthBase[LengthCodes] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
[[gnu::used]] extern const uint8_t LengthExtra[LengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
[[gnu::used]] extern const uint16_t DistanceBase[DistanceCodes] = {1,    2,    3,    4,    5,    7,    9,     13,    17,    25,
                                                                  33,   49,   65,   97,   129,  193,  257,   385,   513,   769,
                                                                  1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
[[gnu::used]] extern const uint8_t DistanceExtra[DistanceCodes] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
}  // namespace deflate

namespace {

// The order in which a dynamic block lists the lengths of the code-length code.
const uint8_t CodeLengthOrder[CodeLengthCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The fixed codes: the literals' lengths in runs, each run ending before `end`; every distance's length.
struct FixedRun {
    uint16_t end;
    uint8_t length;
};
const FixedRun FixedLiteralRuns[] = {{144, 8}, {256, 9}, {280, 7}, {FixedLiterals, 8}};
constexpr uint8_t FixedDistanceLength = 5;

// A table entry: the bits it takes (the code's length, less the root's bits in a subtable), then
// the symbol; or, with SubtableEntry set, a subtable's bits and where it starts.
constexpr uint8_t EntryShift = 4;
constexpr uint16_t EntryBits = (1u << EntryShift) - 1, SubtableEntry = 0x8000, SubtableStart = 0x7FF;
constexpr uint16_t NoCode = 0x1FF;   // the symbol of bits no code of an incomplete set begins
static_assert(LongestCode <= EntryBits, "a code's length fits its entry");
static_assert(FixedLiterals <= NoCode && NoCode << EntryShift < SubtableEntry, "a symbol fits its entry");

}  // namespace

void Inflater::Fail(InflateResult reason) {
    if (Failed()) return;
    result_ = bitCount_ < padding_ ? InflateTruncated : reason;   // what zeros past the end led to
}

// Makes input available; once it has run out, every later read sees zeros and the first failure stays.
bool Inflater::Refill() {
    if (inLeft_) return true;
    if (!Failed() && !inputEnded_) inLeft_ = io_->fetch(io_->context, in_);
    if (inLeft_) return true;
    inputEnded_ = true;
    return false;
}

// Tops the buffer up a byte at a time while a whole byte fits its 16 bits, so that it holds at
// least Topped bits: zeros past the input's end, a read of which fails as truncated.
void Inflater::Fill() {
    while (bitCount_ <= BufferBits - 8) {
        unsigned byte = 0;
        if (inLeft_ || Refill()) {
            byte = *in_++;
            --inLeft_;
        } else if (!Failed()) {
            if (bitCount_ < padding_) Fail(InflateTruncated);
            padding_ = uint16_t(padding_ + 8);
        }
        bitBuffer_ = uint16_t(bitBuffer_ | byte << bitCount_);   // bitCount_ <= 8: the byte fits
        bitCount_ = uint16_t(bitCount_ + 8);
    }
}

inline void Inflater::Need(uint16_t count) {
    if (bitCount_ < count) Fill();
}

inline void Inflater::Drop(uint16_t count) {
    bitBuffer_ = uint16_t(bitBuffer_ >> count);
    bitCount_ = uint16_t(bitCount_ - count);
}

// The masks of the counts Take is given, looked up: a 16-bit machine shifts by a count a bit at
// a time.
const uint16_t LowBits[] = {0, 1, 3, 7, 15, 31, 63, 127, 255, 511};

// The next `count` bits of the buffer, which holds them, first bit lowest.
inline uint16_t Inflater::Take(uint16_t count) {
    static_assert(sizeof LowBits / sizeof *LowBits == Topped + 1, "a mask for every count the buffer is sure to hold");
    static_assert(LiteralRootBits <= Topped && LongestCode - DistanceRootBits <= Topped && LongestCode - LiteralRootBits <= Topped &&
                      MostLengthExtra <= Topped && MostRepeatExtra <= Topped,
                  "a code's root and its subtable, a length's and a repeat's extra bits are each taken at once");
    uint16_t value = uint16_t(bitBuffer_ & LowBits[count]);
    Drop(count);
    return value;
}

// The next `count` bits (at most 16): more than the buffer is sure to hold come a byte first.
uint16_t Inflater::Bits(uint16_t count) {
    static_assert(MostDistanceExtra - 8 <= Topped, "a distance's extra bits come in two pieces at most");
    if (count <= Topped) {
        Need(count);
        return Take(count);
    }
    Need(8);
    uint16_t low = Take(8);
    count = uint16_t(count - 8);
    Need(count);
    return uint16_t(low | unsigned(Take(count)) << 8);
}

// The next symbol: the first rootBits bits look it up, or its subtable, whose bits the second
// lookup reads.
inline uint16_t Inflater::Decode(const uint16_t* table, uint8_t rootBits) {
    Need(rootBits);
    uint16_t entry = table[bitBuffer_ & ((1u << rootBits) - 1)];
    if (entry & SubtableEntry) {
        Drop(rootBits);
        const uint16_t bits = uint16_t(entry & EntryBits);
        Need(bits);
        entry = table[(entry >> EntryShift & SubtableStart) + (bitBuffer_ & LowBits[bits])];
    }
    Drop(uint16_t(entry & EntryBits));
    return uint16_t(entry >> EntryShift);
}

// Fills `table` for codes of the `lengths` of `count` symbols. Refuses an over-subscribed set and an
// incomplete one, as zlib does, but for two: a set of no codes, whose every lookup finds NoCode, and
// where `lone` allows it, a single code of one bit (a literal/length or distance code of one symbol;
// the other bit decodes as NoCode). The subtables of the codes taken fit `size` entries: the bound
// is checked all the same, as the table is written from the stream.
bool Inflater::Build(uint16_t* table, uint8_t rootBits, uint16_t size, const uint8_t* lengths, uint16_t count, bool lone) {
    uint16_t counts[LongestCode + 1] = {};
    for (uint16_t symbol = 0; symbol < count; ++symbol) ++counts[lengths[symbol]];
    counts[0] = 0;
    int32_t left = 1;
    uint8_t longest = 0;
    for (uint8_t length = 1; length <= LongestCode; ++length) {
        left = (left << 1) - counts[length];
        if (left < 0) return false;
        if (counts[length]) longest = length;
    }
    if (left > 0 && longest > (lone ? 1 : 0)) return false;
    const uint16_t rootSize = uint16_t(1u << rootBits), rootMask = uint16_t(rootSize - 1);
    const uint16_t missing = NoCode << EntryShift | 1;
    for (uint16_t slot = 0; slot < rootSize; ++slot) table[slot] = missing;
    // Codes in order, each as its bits arrive (reversed): it fills every slot it begins. The symbols
    // of each length are sought afresh, which keeps a sorted copy off the stack.
    uint16_t reversed = 0, used = rootSize, prefix = rootSize, start = 0;
    uint8_t subtableBits = 0;
    for (uint8_t length = 1; length <= longest; ++length)
        for (uint16_t symbol = 0; counts[length]; ++symbol) {
            if (lengths[symbol] != length) continue;
            if (length <= rootBits) {
                for (uint16_t slot = reversed; slot < rootSize; slot = uint16_t(slot + (1u << length)))
                    table[slot] = uint16_t(symbol << EntryShift | length);
            } else {
                if ((reversed & rootMask) != prefix) {   // a new subtable, as wide as its codes need
                    prefix = reversed & rootMask;
                    subtableBits = uint8_t(length - rootBits);
                    for (int32_t room = 1 << subtableBits; subtableBits + rootBits < longest; room <<= 1) {
                        room -= counts[subtableBits + rootBits];
                        if (room <= 0) break;
                        ++subtableBits;
                    }
                    start = used;
                    used = uint16_t(used + (1u << subtableBits));
                    if (used > size) return false;
                    for (uint16_t slot = start; slot < used; ++slot) table[slot] = missing;
                    table[prefix] = uint16_t(SubtableEntry | start << EntryShift | subtableBits);
                }
                const uint8_t below = uint8_t(length - rootBits);
                for (uint16_t slot = uint16_t(reversed >> rootBits); slot < (1u << subtableBits); slot = uint16_t(slot + (1u << below)))
                    table[start + slot] = uint16_t(symbol << EntryShift | below);
            }
            // The next code of this length, in the reversed order of its bits.
            uint16_t bit = uint16_t(1u << (length - 1));
            while (reversed & bit) bit >>= 1;
            reversed = bit ? uint16_t((reversed & (bit - 1)) + bit) : 0;
            --counts[length];   // what is left of this length sizes the subtables still to come
        }
    return true;
}

// The window is full: it goes to the output, and later matches reach back into it.
void Inflater::Wrap() {
    if (bitCount_ < padding_) Fail(InflateTruncated);
    if (!Failed() && !io_->put(io_->context, window_, WindowSize)) Fail(InflateRefused);
    position_ = 0;
    wrapped_ = true;
}

#ifndef DOS_ASSEMBLY_SYMBOLS
// Copies `length` bytes from `distance` back: in whole runs where neither end wraps around the
// window (a run that overlaps its source copies what it has already made), else byte by byte.
void Inflater::Match(uint16_t distance, uint16_t length) {
    if (!wrapped_ && distance > position_) return Fail(InflateBadDistance);
    uint16_t from = uint16_t(position_ - distance) & (WindowSize - 1);
    // position_ < WindowSize and length <= 258: position_ + length stays below 65,536.
    if (length <= WindowSize - position_ && length <= WindowSize - from && (from < position_ || from >= position_ + length)) {
        uint8_t* to = window_ + position_;
        const uint8_t* source = window_ + from;
        position_ = uint16_t(position_ + length);
        // A source above the run lies apart from it (the 16-bit difference wraps past any
        // length): one copy; one below repeats what the copies so far have made.
        for (uint16_t n; length; length = uint16_t(length - n), to += n) {
            n = uint16_t(to - source) < length ? uint16_t(to - source) : length;
            __builtin_memcpy(to, source, n);
        }
        if (position_ == WindowSize) Wrap();
        return;
    }
    while (length--) {
        window_[position_] = window_[from];
        from = (from + 1) & (WindowSize - 1);
        if (++position_ == WindowSize) Wrap();
    }
}

void Inflater::Symbols() {
    while (!Failed()) {
        uint16_t symbol = Decode(literals_, LiteralRootBits);
        if (symbol < EndOfBlock) {
            window_[position_] = uint8_t(symbol);
            if (++position_ == WindowSize) Wrap();
            continue;
        }
        if (symbol == EndOfBlock) return;
        uint16_t code = uint16_t(symbol - FirstLengthSymbol);
        if (code >= LengthCodes) return Fail(symbol == NoCode ? InflateBadCodes : InflateBadSymbol);
        Need(MostLengthExtra);
        uint16_t length = uint16_t(deflate::LengthBase[code] + Take(deflate::LengthExtra[code]));
        code = Decode(distances_, DistanceRootBits);
        if (code >= DistanceCodes) return Fail(code == NoCode ? InflateBadCodes : InflateBadSymbol);
        Match(uint16_t(deflate::DistanceBase[code] + Bits(deflate::DistanceExtra[code])), length);
    }
}
#else
// What the 8086 symbol loop takes as given, each a constant there: the fields' places (it writes
// the bit count's low byte alone), the tables' entries, the results it gives.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winvalid-offsetof"   // no virtual base: the offsets are the layout's
struct SymbolsLayout {
    static_assert(offsetof(Inflater, in_) == 2 && offsetof(Inflater, inLeft_) == 4 && offsetof(Inflater, bitBuffer_) == 6 &&
                      offsetof(Inflater, bitCount_) == 8 && offsetof(Inflater, result_) == 13 && offsetof(Inflater, position_) == 14 &&
                      offsetof(Inflater, wrapped_) == 16 && offsetof(Inflater, literals_) == 18 &&
                      offsetof(Inflater, distances_) == 1722 && offsetof(Inflater, window_) == 2526,
                  "the fields where the 8086 loop finds them");
    static_assert(sizeof Inflater::bitCount_ == 2 && sizeof Inflater::result_ == 1 && sizeof Inflater::wrapped_ == 1,
                  "the fields as wide as the 8086 loop reads them");
    static_assert(Inflater::LiteralRootBits == 9 && Inflater::DistanceRootBits == 8 && Inflater::Topped == 9 &&
                      Inflater::WindowSize == 0x8000,
                  "the roots the 8086 loop looks up, the bits a fill leaves, the window's size");
    static_assert(EntryShift == 4 && EntryBits == 15 && SubtableEntry == 0x8000 && SubtableStart == 0x7FF && NoCode == 0x1FF &&
                      EndOfBlock == 256 && FirstLengthSymbol == 257 && LengthCodes == 29 && DistanceCodes == 30,
                  "the entries and symbols as the 8086 loop reads them");
    static_assert(InflateBadCodes == 4 && InflateBadSymbol == 5 && InflateBadDistance == 6, "the results the 8086 loop gives");
};
#pragma clang diagnostic pop
#endif

void Inflater::Stored() {
    Drop(bitCount_ & 7);   // to the next byte boundary
    uint16_t length = Bits(16), complement = Bits(16);
    if (Failed()) return;
    if (uint16_t(~complement) != length) return Fail(InflateBadStoredLength);
    for (; length && bitCount_ >= 8; --length) {   // whole bytes the buffer took ahead
        if (bitCount_ - 8 < padding_) return Fail(InflateTruncated);
        window_[position_] = uint8_t(Take(8));
        if (++position_ == WindowSize) Wrap();
    }
    while (length && !Failed() && Refill()) {
        uint16_t n = length;
        if (n > inLeft_) n = inLeft_;
        if (n > WindowSize - position_) n = uint16_t(WindowSize - position_);
        __builtin_memcpy(window_ + position_, in_, n);
        in_ += n;
        inLeft_ = uint16_t(inLeft_ - n);
        length = uint16_t(length - n);
        position_ = uint16_t(position_ + n);
        if (position_ == WindowSize) Wrap();
    }
    if (length) Fail(InflateTruncated);
}

// A block's code lengths are read into the distance table's place, which they leave before that
// table is built over it, so that they take no room on the stack: the literals' table is built
// first, then the distances' from their own lengths copied out.
uint8_t* Inflater::Lengths() {
    static_assert(sizeof distances_ >= MostLiterals + MostDistances && sizeof distances_ >= FixedLiterals + FixedDistances,
                  "the lengths fit the distance table's place");
    return reinterpret_cast<uint8_t*>(distances_);
}

bool Inflater::BuildTables(uint16_t literals, uint16_t distances) {
    const uint8_t* lengths = Lengths();
    uint8_t distanceLengths[FixedDistances];
    for (uint16_t i = 0; i < distances; ++i) distanceLengths[i] = lengths[literals + i];
    return Build(literals_, LiteralRootBits, LiteralTableSize, lengths, literals, true) &&
           Build(distances_, DistanceRootBits, DistanceTableSize, distanceLengths, distances, true);
}

void Inflater::Fixed() {
    uint8_t* lengths = Lengths();
    const FixedRun* run = FixedLiteralRuns;
    for (uint16_t symbol = 0; symbol < FixedLiterals; ++symbol) {
        if (symbol == run->end) ++run;
        lengths[symbol] = run->length;
    }
    for (uint16_t symbol = 0; symbol < FixedDistances; ++symbol) lengths[FixedLiterals + symbol] = FixedDistanceLength;
    BuildTables(FixedLiterals, FixedDistances);   // with distance codes 30 and 31, which no stream may use
    Symbols();
}

void Inflater::Dynamic() {
    uint16_t literals = uint16_t(Bits(5) + FirstLengthSymbol), distances = uint16_t(Bits(5) + 1), lengthCodes = uint16_t(Bits(4) + 4);
    if (literals > MostLiterals || distances > MostDistances) return Fail(InflateBadCodes);
    uint8_t* lengths = Lengths();
    for (uint8_t i = 0; i < CodeLengthCodes; ++i) lengths[CodeLengthOrder[i]] = uint8_t(i < lengthCodes ? Bits(3) : 0);
    // The code-length code in the literal table, for now.
    if (!Build(literals_, LiteralRootBits, LiteralTableSize, lengths, CodeLengthCodes, false)) return Fail(InflateBadCodes);
    uint16_t total = uint16_t(literals + distances);
    for (uint16_t i = 0; i < total && !Failed();) {
        uint16_t symbol = Decode(literals_, LiteralRootBits);
        if (symbol < 16) {
            lengths[i++] = uint8_t(symbol);
            continue;
        }
        uint8_t repeated = 0;
        uint16_t times;
        if (symbol == 16) {
            if (i == 0) return Fail(InflateBadCodes);
            repeated = lengths[i - 1];
            times = uint16_t(3 + Bits(2));
        } else if (symbol == 17) {
            times = uint16_t(3 + Bits(3));
        } else if (symbol == 18) {
            times = uint16_t(11 + Bits(MostRepeatExtra));
        } else {
            return Fail(InflateBadCodes);
        }
        if (i + times > total) return Fail(InflateBadCodes);
        while (times--) lengths[i++] = repeated;
    }
    if (Failed()) return;
    if (lengths[EndOfBlock] == 0) return Fail(InflateBadCodes);
    if (!BuildTables(literals, distances)) return Fail(InflateBadCodes);
    Symbols();
}

InflateResult Inflater::Inflate(const InflateIo& io) {
    io_ = &io;
    inLeft_ = 0;
    inputEnded_ = false;
    bitBuffer_ = 0;
    bitCount_ = 0;
    padding_ = 0;
    result_ = Inflated;
    position_ = 0;
    wrapped_ = false;
    bool last;
    do {
        last = Bits(1);
        switch (Bits(2)) {
            case 0: Stored(); break;
            case 1: Fixed(); break;
            case 2: Dynamic(); break;
            default: Fail(InflateBadBlockType);
        }
    } while (!last && !Failed());
    if (bitCount_ < padding_) Fail(InflateTruncated);
    if (!Failed() && position_ && !io_->put(io_->context, window_, position_)) Fail(InflateRefused);
    return result_;
}
