// crc32.cpp: the CRC-32 of ZIP entries (reflected polynomial EDB88320h), one table lookup per byte,
// the bytes taken four at once.
#include "extractor/extractor.h"

namespace {

struct CrcTable {
    uint32_t entry[256];
    constexpr CrcTable() : entry() {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entry[n] = c;
        }
    }
};

constexpr CrcTable Table;

}  // namespace

uint32_t UpdateCrc(uint32_t crc, const uint8_t* bytes, uint16_t count) {
    crc = ~crc;
    // A loop's count and jump would cost more than each step: rounds of two words, steps unrolled.
    constexpr uint16_t Word = 4, Round = 2 * Word;
    for (; count >= Round; count = uint16_t(count - Round)) {
#pragma GCC unroll 2
        for (uint16_t word = 0; word < Round / Word; ++word, bytes += Word) {
            crc ^= uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
#pragma GCC unroll 4
            for (uint16_t step = 0; step < Word; ++step) crc = Table.entry[crc & 0xFF] ^ (crc >> 8);
        }
    }
    while (count--) crc = Table.entry[(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
