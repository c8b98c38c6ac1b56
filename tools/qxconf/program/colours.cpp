// colours.cpp: the names of the sixteen text-mode colours, for show to print an attribute and for
// set to take one, in the same words, in the common spellings, or as the byte show prints.
#include <strings.h>

#include <cstdlib>

#include "tools/qxconf/qxconf.h"

namespace {

// The one table of names: each colour's first is the one show prints; the others are taken too.
struct Named {
    uint8_t colour;
    const char* name;
};
const Named ColourNames[] = {
    {0, "black"},       {1, "blue"},       {2, "green"},       {3, "cyan"},          {4, "red"},
    {5, "magenta"},     {6, "brown"},      {7, "light grey"},  {7, "light gray"},    {7, "grey"},
    {7, "gray"},        {8, "dark grey"},  {8, "dark gray"},   {9, "light blue"},    {10, "light green"},
    {11, "light cyan"}, {12, "light red"}, {13, "light magenta"}, {14, "yellow"},    {15, "white"},
};

// Eight colours only behind the text: the attribute's top bit blinks.
constexpr int Backgrounds = 8;

const std::string Blinking = "blinking ", On = " on ";

const char* NameOf(int colour) {
    for (const Named& n : ColourNames)
        if (n.colour == colour) return n.name;
    return "";
}

// The colour whose name `text` starts with at `at`, the longest first ("light blue" before "blue").
int ColourAt(const std::string& text, size_t at, size_t& end) {
    const Named* found = nullptr;
    for (const Named& n : ColourNames) {
        size_t length = strlen(n.name);
        if (strncasecmp(text.c_str() + at, n.name, length) == 0 && (!found || length > strlen(found->name))) found = &n;
    }
    if (found) end = at + strlen(found->name);
    return found ? found->colour : -1;
}

// The byte as show prints it: one or two hex digits and h ("1Fh").
bool ColourByte(const std::string& text, uint8_t& attribute) {
    if (text.size() < 2 || text.size() > 3 || toupper(text.back()) != 'H') return false;
    std::string digits = text.substr(0, text.size() - 1);
    if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    attribute = uint8_t(strtoul(digits.c_str(), nullptr, 16));
    return true;
}

}  // namespace

std::string ColourName(uint8_t attribute) {
    std::string name = std::string(NameOf(attribute & 15)) + On + NameOf(attribute >> 4 & 7);
    return attribute & 0x80 ? Blinking + name : name;
}

bool ColourNumber(const std::string& name, uint8_t& attribute) {
    if (ColourByte(name, attribute)) return true;
    size_t at = strncasecmp(name.c_str(), Blinking.c_str(), Blinking.size()) == 0 ? Blinking.size() : 0;
    size_t end;
    int foreground = ColourAt(name, at, end);
    if (foreground < 0 || strncasecmp(name.c_str() + end, On.c_str(), On.size()) != 0) return false;
    int background = ColourAt(name, end + On.size(), end);
    if (background < 0 || background >= Backgrounds || end != name.size()) return false;
    attribute = uint8_t((at ? 0x80 : 0) | background << 4 | foreground);
    return true;
}

std::string ColourForms() {
    std::string names;
    for (int c = 0; c < 16; ++c) names += std::string(c ? ", " : "") + NameOf(c);
    return "Or as show prints it, the byte (1Eh) or the colours, text on background (yellow on blue, blinking white on red): "
           "the text one of " + names + "; the background one of the first eight.";
}
