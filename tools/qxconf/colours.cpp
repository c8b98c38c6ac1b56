// colours.cpp: the names of the sixteen text-mode colours, for show to print an attribute and for
// set to take one, in the same words.
#include <strings.h>

#include "tools/qxconf/qxconf.h"

namespace {

const char* const ColourNames[16] = {
    "black",     "blue",       "green",       "cyan",       "red",           "magenta",      "brown",  "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red",     "light magenta", "yellow", "white",
};

const std::string Blinking = "blinking ", On = " on ";

// The colour whose name `text` starts with at `at`, the longest first ("light blue" before "blue").
int ColourAt(const std::string& text, size_t at, size_t& end) {
    int found = -1;
    for (int c = 0; c < 16; ++c) {
        size_t length = strlen(ColourNames[c]);
        if (strncasecmp(text.c_str() + at, ColourNames[c], length) == 0 && (found < 0 || length > strlen(ColourNames[found]))) found = c;
    }
    if (found >= 0) end = at + strlen(ColourNames[found]);
    return found;
}

}  // namespace

std::string ColourName(uint8_t attribute) {
    std::string name = std::string(ColourNames[attribute & 15]) + On + ColourNames[attribute >> 4 & 7];
    return attribute & 0x80 ? Blinking + name : name;
}

bool ColourNumber(const std::string& name, uint8_t& attribute) {
    size_t at = strncasecmp(name.c_str(), Blinking.c_str(), Blinking.size()) == 0 ? Blinking.size() : 0;
    size_t end;
    int foreground = ColourAt(name, at, end);
    if (foreground < 0 || strncasecmp(name.c_str() + end, On.c_str(), On.size()) != 0) return false;
    int background = ColourAt(name, end + On.size(), end);
    if (background < 0 || background > 7 || end != name.size()) return false;
    attribute = uint8_t((at ? 0x80 : 0) | background << 4 | foreground);
    return true;
}
