// screen_dump.cpp: reads the file that the DOSBox helper DUMP.COM writes: the exit word, the
// current drive and directory, the BIOS data area and the text video memory.
#include <fstream>
#include <map>
#include <sstream>

#include "tools/qxconf/try.h"

// tests/dosbox/helpers/dump_layout.inc, which DUMP.COM is assembled with.
extern const unsigned char DumpLayout[];
extern const size_t DumpLayoutSize;

namespace {

// The layout's "Name equ value" lines, by name.
std::map<std::string, size_t> Layout() {
    std::istringstream lines(std::string(reinterpret_cast<const char*>(DumpLayout), DumpLayoutSize));
    std::map<std::string, size_t> layout;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name, equ, value;
        if (words >> name >> equ >> value && equ == "equ") layout[name] = std::stoul(value, nullptr, 0);
    }
    return layout;
}

// A cell's character as it shows: the control range and FFh show as blanks in a text screen's rows.
std::string Shown(unsigned char c) { return c < 0x20 || c == 0x7F || c == 0xFF ? " " : JsonText(std::string(1, char(c))); }

}  // namespace

Screen ReadScreen(const std::string& dump) {
    std::ifstream in(dump, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    std::string bytes = read.str();
    const std::map<std::string, size_t> at = Layout();
    const size_t bios = at.at("DumpBios"), video = at.at("DumpVideo"), videoBytes = at.at("VideoBytes");
    if (bytes.size() < video + videoBytes) throw Refusal("the run left no screen dump: did the installer end?");
    auto byte = [&](size_t offset) { return unsigned(uint8_t(bytes[offset])); };
    Screen screen;
    screen.exitCode = int(byte(at.at("DumpExitCode")));
    std::string directory = bytes.substr(at.at("DumpDirectory"), at.at("DirectoryBytes"));
    screen.directory = std::string(1, char('A' + byte(at.at("DumpDrive")))) + ":\\" + directory.substr(0, directory.find('\0'));
    const size_t columnsAt = bios + at.at("BiosColumns"), lastRow = byte(bios + at.at("BiosLastRow"));
    size_t columns = byte(columnsAt) | byte(columnsAt + 1) << 8;
    size_t rows = (lastRow ? lastRow : at.at("UnkeptLastRow")) + 1;
    if (columns == 0 || columns * rows * 2 > videoBytes) throw Refusal("the screen dump holds no text screen");
    for (size_t row = 0; row < rows; ++row) {
        std::string text;
        for (size_t column = 0; column < columns; ++column) text += Shown(uint8_t(bytes[video + (row * columns + column) * 2]));
        screen.rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    return screen;
}
