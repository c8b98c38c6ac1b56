// inflate.cpp: the deflate decoder: stored, fixed and dynamic Huffman blocks over a 32 KB window.
#include "extractor/extractor.h"

namespace {

// Length symbols 257..285 and distance symbols 0..29: the base value and its extra bits.
const uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t DistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,
                                   193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The order in which a dynamic block lists the lengths of the code-length code.
const uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr uint16_t EndOfBlock = 256;
constexpr uint16_t MostLiterals = 286, MostDistances = 30;

}  // namespace

void Inflater::Fail(InflateResult reason) {
    if (!Failed()) result_ = reason;
}

// Makes input available; once it has run out, every later read sees zeros and the first failure stays.
bool Inflater::Refill() {
    if (inLeft_) return true;
    if (!Failed() && !inputEnded_) inLeft_ = io_->fetch(io_->context, in_);
    if (inLeft_) return true;
    inputEnded_ = true;
    return false;
}

// Takes whole bytes into the bit buffer until it holds `count` bits, if the input has them.
bool Inflater::Fill(uint8_t count) {
    while (bitCount_ < count) {
        if (!Refill()) return false;
        bitBuffer_ |= uint32_t(*in_++) << bitCount_;
        --inLeft_;
        bitCount_ = uint8_t(bitCount_ + 8);
    }
    return true;
}

// The next `count` bits (at most 16), first bit lowest; zeros, and a failure, past the input's end.
uint16_t Inflater::Bits(uint8_t count) {
    if (!Fill(count)) {
        Fail(InflateTruncated);
        bitCount_ = count;
    }
    uint16_t value = uint16_t(bitBuffer_ & ((1u << count) - 1));
    bitBuffer_ >>= count;
    bitCount_ = uint8_t(bitCount_ - count);
    return value;
}

// A short code by one lookup; a longer one (or one near the input's end) a bit at a time, as
// codes of one length are consecutive numbers.
uint16_t Inflater::Decode(const Code& code) {
    if (Fill(FastBits)) {
        uint16_t entry = code.fast[bitBuffer_ & ((1u << FastBits) - 1)];
        if (entry) {
            uint8_t length = uint8_t(entry >> 9);
            bitBuffer_ >>= length;
            bitCount_ = uint8_t(bitCount_ - length);
            return entry & 0x1FF;
        }
    }
    int32_t value = 0, first = 0, index = 0;
    for (uint8_t length = 1; length < 16; ++length) {
        value |= Bits(1);
        int32_t count = code.counts[length];
        if (value - first < count) return code.symbols[index + value - first];
        index += count;
        first = (first + count) << 1;
        value <<= 1;
    }
    Fail(InflateBadCodes);
    return 0;
}

// Refuses an over-subscribed set of lengths; an incomplete one is kept, and its missing codes fail
// when they are read.
bool Inflater::Build(Code& code, const uint8_t* lengths, uint16_t count) {
    for (uint16_t& n : code.counts) n = 0;
    for (uint16_t symbol = 0; symbol < count; ++symbol) ++code.counts[lengths[symbol]];
    int32_t left = 1;
    for (uint8_t length = 1; length < 16; ++length) {
        left = (left << 1) - code.counts[length];
        if (left < 0) return false;
    }
    uint16_t next[16];
    next[1] = 0;
    for (uint8_t length = 1; length < 15; ++length) next[length + 1] = uint16_t(next[length] + code.counts[length]);
    for (uint16_t symbol = 0; symbol < count; ++symbol)
        if (lengths[symbol]) code.symbols[next[lengths[symbol]]++] = symbol;

    // Each short code, its bits reversed into the order they arrive, fills every slot it begins.
    for (uint16_t& entry : code.fast) entry = 0;
    uint16_t value = 0, index = 0;
    for (uint8_t length = 1; length <= FastBits; ++length, value = uint16_t(value << 1))
        for (uint16_t n = 0; n < code.counts[length]; ++n, ++value, ++index) {
            uint16_t reversed = 0;
            for (uint8_t bit = 0; bit < length; ++bit) reversed = uint16_t(reversed | ((value >> bit) & 1) << (length - 1 - bit));
            for (uint16_t slot = reversed; slot < (1u << FastBits); slot = uint16_t(slot + (1u << length)))
                code.fast[slot] = uint16_t(length << 9 | code.symbols[index]);
        }
    return true;
}

// The window is full: it goes to the output, and later matches reach back into it.
void Inflater::Wrap() {
    if (!Failed() && !io_->put(io_->context, window_, WindowSize)) Fail(InflateRefused);
    position_ = 0;
    wrapped_ = true;
}

void Inflater::Stored() {
    uint8_t partial = bitCount_ & 7;   // to the next byte boundary; whole bytes taken stay in the buffer
    bitBuffer_ >>= partial;
    bitCount_ = uint8_t(bitCount_ - partial);
    uint16_t length = Bits(16), complement = Bits(16);
    if (Failed()) return;
    if (uint16_t(~complement) != length) return Fail(InflateBadStoredLength);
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

void Inflater::Symbols() {
    while (!Failed()) {
        uint16_t symbol = Decode(literals_);
        if (Failed() || symbol == EndOfBlock) return;
        if (symbol < EndOfBlock) {
            window_[position_] = uint8_t(symbol);
            if (++position_ == WindowSize) Wrap();
            continue;
        }
        symbol = uint16_t(symbol - EndOfBlock - 1);
        if (symbol >= 29) return Fail(InflateBadSymbol);
        uint16_t length = uint16_t(LengthBase[symbol] + Bits(LengthExtra[symbol]));
        uint16_t d = Decode(distances_);
        if (Failed()) return;
        if (d >= MostDistances) return Fail(InflateBadSymbol);
        uint16_t distance = uint16_t(DistanceBase[d] + Bits(DistanceExtra[d]));
        if (!wrapped_ && distance > position_) return Fail(InflateBadDistance);
        uint16_t from = uint16_t(position_ - distance) & (WindowSize - 1);
        while (length--) {
            window_[position_] = window_[from];
            from = (from + 1) & (WindowSize - 1);
            if (++position_ == WindowSize) Wrap();
        }
    }
}

void Inflater::Fixed() {
    uint8_t lengths[288];
    for (uint16_t symbol = 0; symbol < 288; ++symbol)
        lengths[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
    Build(literals_, lengths, 288);
    for (uint8_t& length : lengths) length = 5;
    Build(distances_, lengths, 32);   // with codes 30 and 31, which no stream may use
    Symbols();
}

void Inflater::Dynamic() {
    uint16_t literals = uint16_t(Bits(5) + 257), distances = uint16_t(Bits(5) + 1), lengthCodes = uint16_t(Bits(4) + 4);
    if (literals > MostLiterals || distances > MostDistances) return Fail(InflateBadCodes);
    uint8_t lengths[MostLiterals + MostDistances];
    for (uint8_t i = 0; i < 19; ++i) lengths[CodeLengthOrder[i]] = uint8_t(i < lengthCodes ? Bits(3) : 0);
    if (!Build(literals_, lengths, 19)) return Fail(InflateBadCodes);   // the code-length code, for now
    uint16_t total = uint16_t(literals + distances);
    for (uint16_t i = 0; i < total && !Failed();) {
        uint16_t symbol = Decode(literals_);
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
        } else {
            times = symbol == 17 ? uint16_t(3 + Bits(3)) : uint16_t(11 + Bits(7));
        }
        if (i + times > total) return Fail(InflateBadCodes);
        while (times--) lengths[i++] = repeated;
    }
    if (Failed()) return;
    if (lengths[EndOfBlock] == 0) return Fail(InflateBadCodes);
    if (!Build(literals_, lengths, literals) || !Build(distances_, lengths + literals, distances)) return Fail(InflateBadCodes);
    Symbols();
}

InflateResult Inflater::Inflate(const InflateIo& io) {
    io_ = &io;
    inLeft_ = 0;
    inputEnded_ = false;
    bitBuffer_ = 0;
    bitCount_ = 0;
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
    if (!Failed() && position_ && !io_->put(io_->context, window_, position_)) Fail(InflateRefused);
    return result_;
}
