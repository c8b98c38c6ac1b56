// screen_dump.cpp: reads the files that the DOSBox helpers write: DUMP.COM's (the exit word, the
// current drive and directory, the BIOS data area, the text video memory, the font and the key
// feeder's snapshot) and the key feeder's screen of a run that waits.
#include <filesystem>
#include <map>
#include <sstream>

#include "tools/qxconf/dosbox/try.h"

// tools/qxconf/shipped/helpers/dump_layout.inc, which DUMP.COM is assembled with.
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

std::string BytesIfAny(const std::string& path) {   // a dump not written is empty, no error
    std::error_code error;
    return std::filesystem::exists(path, error) ? ReadWhole(path) : std::string();
}

// A cell's character as it shows: the control range and FFh show as blanks in a text screen's rows.
std::string Shown(unsigned char c) { return c < 0x20 || c == 0x7F || c == 0xFF ? " " : JsonText(std::string(1, char(c))); }

// The rows of the text screen that a BIOS data area and video memory hold.
std::vector<std::string> Rows(const std::string& bios, const std::string& video) {
    auto [columns, rows] = SizeOf(bios);
    if (columns * rows * 2 > video.size()) throw Refusal("the screen dump holds no text screen");
    std::vector<std::string> shown;
    for (size_t row = 0; row < rows; ++row) {
        std::string text;
        for (size_t column = 0; column < columns; ++column) text += Shown(uint8_t(video[(row * columns + column) * 2]));
        shown.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    return shown;
}

}  // namespace

ScreenSize SizeOf(const std::string& bios) {
    const std::map<std::string, size_t> at = Layout();
    auto byte = [&](size_t offset) { return size_t(uint8_t(bios.at(offset))); };
    size_t columns = byte(at.at("BiosColumns")) | byte(at.at("BiosColumns") + 1) << 8, lastRow = byte(at.at("BiosLastRow"));
    if (columns == 0) throw Refusal("the screen dump holds no text screen");
    return {columns, (lastRow ? lastRow : at.at("UnkeptLastRow")) + 1};
}

Screen ReadScreen(const std::string& dump) {
    std::string bytes = BytesIfAny(dump);
    const std::map<std::string, size_t> at = Layout();
    const size_t biosBytes = at.at("BiosBytes"), videoBytes = at.at("VideoBytes"), snapshot = at.at("DumpSnapshot");
    if (bytes.size() < at.at("DumpFont") + at.at("FontBytes")) throw Refusal("the run left no screen dump: did the installer end?");
    Screen screen;
    screen.exitCode = int(uint8_t(bytes[at.at("DumpExitCode")]));
    std::string directory = bytes.substr(at.at("DumpDirectory"), at.at("DirectoryBytes"));
    screen.directory = std::string(1, char('A' + uint8_t(bytes[at.at("DumpDrive")]))) + ":\\" + directory.substr(0, directory.find('\0'));
    screen.bios = bytes.substr(at.at("DumpBios"), biosBytes);
    screen.video = bytes.substr(at.at("DumpVideo"), videoBytes);
    screen.font = bytes.substr(at.at("DumpFont"), at.at("FontBytes"));
    if (bytes.size() >= snapshot + biosBytes + videoBytes) {
        screen.entryBios = bytes.substr(snapshot, biosBytes);
        screen.entryVideo = bytes.substr(snapshot + biosBytes, videoBytes);
    }
    screen.rows = Rows(screen.bios, screen.video);
    return screen;
}

std::vector<std::string> WatchedScreen(const std::string& file) {
    std::string bytes = BytesIfAny(file);
    const std::map<std::string, size_t> at = Layout();
    const size_t biosBytes = at.at("BiosBytes"), videoBytes = at.at("VideoBytes");
    if (bytes.size() != biosBytes + videoBytes) return {};   // none, or cut short as the run was stopped
    try {
        return Rows(bytes.substr(0, biosBytes), bytes.substr(biosBytes));
    } catch (const Refusal&) {
        return {};
    }
}
