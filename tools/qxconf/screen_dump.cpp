// screen_dump.cpp: reads the file that the DOSBox helper DUMP.COM writes: the exit word, the
// current drive and directory, the BIOS data area and the text video memory.
#include <fstream>
#include <sstream>

#include "tools/qxconf/try.h"

namespace {

// Offsets in the dump file.
constexpr size_t ExitCodeAt = 0, DriveAt = 2, DirectoryAt = 6, DirectoryBytes = 64, BiosAt = 70, VideoAt = 326, VideoBytes = 8000;
constexpr size_t ColumnsInBios = 0x4A, LastRowInBios = 0x84;

// A cell's character as it shows: the control range and FFh show as blanks in a text screen's rows.
std::string Shown(unsigned char c) { return c < 0x20 || c == 0x7F || c == 0xFF ? " " : JsonText(std::string(1, char(c))); }

}  // namespace

Screen ReadScreen(const std::string& dump) {
    std::ifstream in(dump, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    std::string bytes = read.str();
    if (bytes.size() < VideoAt + VideoBytes) throw Refusal("the run left no screen dump: did the installer end?");
    auto byte = [&](size_t at) { return unsigned(uint8_t(bytes[at])); };
    Screen screen;
    screen.exitCode = int(byte(ExitCodeAt));
    std::string directory = bytes.substr(DirectoryAt, DirectoryBytes);
    screen.directory = std::string(1, char('A' + byte(DriveAt))) + ":\\" + directory.substr(0, directory.find('\0'));
    size_t columns = byte(BiosAt + ColumnsInBios) | byte(BiosAt + ColumnsInBios + 1) << 8;
    size_t rows = (byte(BiosAt + LastRowInBios) ? byte(BiosAt + LastRowInBios) : 24) + 1;
    if (columns == 0 || columns * rows * 2 > VideoBytes) throw Refusal("the screen dump holds no text screen");
    for (size_t row = 0; row < rows; ++row) {
        std::string text;
        for (size_t column = 0; column < columns; ++column) text += Shown(uint8_t(bytes[VideoAt + (row * columns + column) * 2]));
        screen.rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    return screen;
}
