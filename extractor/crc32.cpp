// crc32.cpp: the CRC-32 of ZIP entries (reflected polynomial EDB88320h), one table lookup per byte.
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
    while (count--) crc = Table.entry[(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
