// screen_png.cpp: a text screen as a PNG picture, drawn from its cells with the adapter's own font.
#include <libdeflate.h>

#include <fstream>

#include "tools/qxconf/dosbox/try.h"

namespace {

// The sixteen colours of the text attributes, as a VGA shows them.
constexpr uint32_t Palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr size_t CellWidth = 8, CellHeight = 16, UnderlineFrom = 13, UnderlineTo = 14;
constexpr size_t CursorColumn = 0x50, CursorRow = 0x51;   // page 0's cursor in the BIOS data area

std::string BigEndian(uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string Chunk(const std::string& kind, const std::string& data) {
    std::string body = kind + data;
    return BigEndian(uint32_t(data.size())) + body + BigEndian(uint32_t(libdeflate_crc32(0, body.data(), body.size())));
}

}  // namespace

void WriteScreenPng(const std::string& path, const std::string& bios, const std::string& video, const std::string& font) {
    auto byte = [&](const std::string& bytes, size_t at) { return size_t(uint8_t(bytes[at])); };
    auto [columns, rows] = SizeOf(bios);
    if (columns * rows * 2 > video.size() || font.size() < 256 * CellHeight) throw Refusal("the screen dump holds no text screen to draw");
    size_t width = columns * CellWidth, height = rows * CellHeight;
    std::string pixels;   // each line: filter type 0, then RGB
    for (size_t y = 0; y < height; ++y) {
        pixels += '\0';
        size_t row = y / CellHeight;
        for (size_t column = 0; column < columns; ++column) {
            size_t cell = (row * columns + column) * 2, attribute = byte(video, cell + 1);
            size_t bits = byte(font, byte(video, cell) * CellHeight + y % CellHeight);
            bool cursor = row == byte(bios, CursorRow) && column == byte(bios, CursorColumn);
            if (cursor && y % CellHeight >= UnderlineFrom && y % CellHeight <= UnderlineTo) bits = 0xFF;
            for (size_t x = 0; x < CellWidth; ++x) pixels += BigEndian(Palette[bits & 0x80 >> x ? attribute & 15 : attribute >> 4 & 7]).substr(1);
        }
    }
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(9);
    if (!compressor) throw std::bad_alloc();
    std::string packed(libdeflate_zlib_compress_bound(compressor, pixels.size()), '\0');
    packed.resize(libdeflate_zlib_compress(compressor, pixels.data(), pixels.size(), packed.data(), packed.size()));
    libdeflate_free_compressor(compressor);
    std::string header = BigEndian(uint32_t(width)) + BigEndian(uint32_t(height)) + std::string("\x08\x02\x00\x00\x00", 5);
    std::ofstream out(path, std::ios::binary);
    out << "\x89PNG\r\n\x1a\n" << Chunk("IHDR", header) << Chunk("IDAT", packed) << Chunk("IEND", "");
    if (!out.flush()) throw Refusal(path + ": cannot be written");
}
