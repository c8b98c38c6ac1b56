// deflate_streams.h: deflate streams for the extractor's tests: zlib's, at each level and strategy,
// and hand-made ones bit by bit, for the cases no compressor writes.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace streams {

// A raw deflate stream of `data` (no zlib header), as ZIP entries hold them.
inline std::string Deflate(const std::string& data, int level, int strategy = Z_DEFAULT_STRATEGY) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy);
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::string Random(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(size, '\0');
    for (char& c : s) c = char(random());
    return s;
}

// Words of a small vocabulary: long enough matches and a skewed alphabet, as in text files.
inline std::string Prose(size_t size, unsigned seed) {
    static const char* const words[] = {"the ", "installer ", "copies ", "files ", "from ", "a ", "disk ", "to ",
                                        "DIRECTORY ", "\r\n", "and ", "QX ", "1994 ", "setup "};
    std::mt19937 random(seed);
    std::string s;
    while (s.size() < size) s += words[random() % (sizeof words / sizeof *words)];
    s.resize(size);
    return s;
}

// Bits in deflate's order: values lowest bit first, Huffman codes highest bit first.
class BitWriter {
public:
    void Put(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
    }
    void Code(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
    }
    // A literal/length symbol of the fixed code.
    void Fixed(unsigned symbol) {
        if (symbol < 144) Code(0x30 + symbol, 8);
        else if (symbol < 256) Code(0x190 + symbol - 144, 9);
        else if (symbol < 280) Code(symbol - 256, 7);
        else Code(0xC0 + symbol - 280, 8);
    }
    // A stored block of `data` (at most 65535 bytes).
    void Stored(bool last, const std::string& data) {
        Put(last, 1);
        Put(0, 2);
        Align();
        Put(uint32_t(data.size()), 16);
        Put(~uint32_t(data.size()) & 0xFFFF, 16);
        bytes_ += data;
    }
    // A dynamic block's header up to the lengths, with a complete code-length code (zlib refuses any
    // other): symbols 0 to 12 of 4 bits, 13 to 18 of 5; Length writes each.
    void LengthCodeHeader(bool last, size_t literals, size_t distances) {
        static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        Put(last, 1);
        Put(2, 2);
        Put(uint32_t(literals - 257), 5);
        Put(uint32_t(distances - 1), 5);
        Put(15, 4);
        for (int symbol : order) Put(LengthBits(symbol), 3);
    }
    void Length(int symbol) { Code(symbol < 13 ? symbol : 26 + symbol - 13, LengthBits(symbol)); }   // canonical: 0 to 12, then 26 on
    // The whole header: each length written as one code-length symbol.
    void DynamicHeader(bool last, const std::vector<uint8_t>& literals, const std::vector<uint8_t>& distances) {
        LengthCodeHeader(last, literals.size(), distances.size());
        for (const auto* lengths : {&literals, &distances})
            for (uint8_t l : *lengths) Length(l);
    }
    void Align() {
        while (count_) Bit(0);
    }
    std::string Finish() {
        Align();
        return bytes_;
    }

private:
    static int LengthBits(int symbol) { return symbol < 13 ? 4 : 5; }
    void Bit(uint32_t bit) {
        current_ |= uint8_t(bit << count_);
        if (++count_ == 8) {
            bytes_ += char(current_);
            current_ = 0;
            count_ = 0;
        }
    }
    std::string bytes_;
    uint8_t current_ = 0;
    int count_ = 0;
};

}  // namespace streams
