// show.cpp: the ten values of a program file and what each means when the installation runs, as
// text for people or as JSON for scripts.
#include <iostream>
#include <sstream>

#include "tools/qxconf/qxconf.h"

namespace {

const char* const ColourNames[16] = {
    "black",     "blue",       "green",       "cyan",       "red",           "magenta",      "brown",  "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red",     "light magenta", "yellow", "white",
};

// One fact about a field: a key for JSON, its value, and whether it is a number or a flag.
struct Fact {
    std::string key;
    std::string value;
    bool bare;   // a JSON number or boolean, written without quotes
};

struct Description {
    std::string meaning;
    std::vector<Fact> facts;
};

std::string Number(long long n) { return std::to_string(n); }
std::string Flag(bool b) { return b ? "true" : "false"; }

std::string ColourName(uint8_t attribute) {
    std::string name = std::string(ColourNames[attribute & 15]) + " on " + ColourNames[attribute >> 4 & 7];
    return attribute & 0x80 ? "blinking " + name : name;
}

Description Colour(int16_t attribute, const std::string& where) {
    uint8_t byte = uint8_t(attribute);
    return {where + ": attribute " + Number(attribute) + " (byte " + Hex(byte) + "), " + ColourName(byte),
            {{"attribute", Number(attribute), true}, {"byte", Number(byte), true}, {"colours", ColourName(byte), false}}};
}

Description Keystrokes(uint16_t keys, const std::string& what) {
    bool fits = keys <= TypeAheadKeys;
    return {what + ": " + Number(keys) + " keystroke" + (keys == 1 ? "" : "s") + (fits ? " of the 15 that fit" : ", more than the 15 that fit"),
            {{"keystrokes", Number(keys), true}, {"fits", Flag(fits), true}}};
}

Description Describe(const Loaded& loaded, Field field) {
    const Values& v = loaded.values;
    int16_t disks = DisksOf(v);
    bool enter = v[ExecuteStuff] == "Y";
    switch (field) {
    case CompletionMessage:
        return {"printed below 'Installation Completed!'", {}};
    case DiskCount:
        return {disks < 1 ? "no disk is installed" : Number(disks) + (disks == 1 ? " disk" : " disks"), {{"disks", Number(disks), true}}};
    case StuffText: {
        uint16_t keys = uint16_t(KeystrokesOf(v[StuffText]) + enter);
        return Keystrokes(keys, keys == 0 ? "nothing waits at the DOS prompt" : "waits at the DOS prompt" + std::string(enter ? " with Enter" : ""));
    }
    case ExitInTarget:
        return {v[ExitInTarget] == "Y" ? "yes: the run ends in the target directory" : "no", {{"yes", Flag(v[ExitInTarget] == "Y"), true}}};
    case ArchiveName: {
        if (v[ArchiveName].empty()) return {"copy mode: every file of each disk is copied", {{"mode", "copy", false}}};
        std::string first = ArchiveCommandName(v, 1), last = ArchiveCommandName(v, disks);
        std::string runs = disks > 1 ? first + " to " + last : first;
        return {"archive mode: runs " + runs + " from the root of the source drive", {{"mode", "archive", false}, {"first", first, false}, {"last", last, false}}};
    }
    case SpaceNeeded: {
        int32_t bytes = ParseNumber(Text(v[SpaceNeeded].data(), uint16_t(v[SpaceNeeded].size())));
        return {Number(bytes) + " bytes must be free on the target drive", {{"bytes", Number(bytes), true}}};
    }
    case ExecuteStuff:
        return {enter ? "yes: Enter follows the keystrokes, so they run" : "no", {{"yes", Flag(enter), true}}};
    case ScreenColor:
        return Colour(loaded.screenAttribute, "the whole screen");
    case HiliteColor:
        return Colour(loaded.boxAttribute, "the framed box");
    case DefaultPath:
        return Keystrokes(KeystrokesOf(v[DefaultPath]), "offered at the prompt");
    case FieldCount:
        break;
    }
    return {};
}

// Every byte becomes the JSON character of the same code.
std::string JsonString(const std::string& value) {
    std::string out = "\"";
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') out += std::string("\\") + char(c);
        else if (c >= 0x20 && c <= 0x7E) out += char(c);
        else {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04X", c);
            out += escape;
        }
    }
    return out + "\"";
}

size_t Room(const Values& values) {
    size_t used = 0;
    for (const std::string& value : values) used += value.size();
    size_t fits = ConfigAreaSize - FieldCount;
    return used > fits ? 0 : fits - used;
}

void ShowText(const ProgramFile& file, const Loaded& loaded) {
    std::cout << file.path << ": configuration area at offset " << file.area << ", room for " << Room(loaded.values)
              << " more characters\n";
    for (uint8_t f = 0; f < FieldCount; ++f) {
        Field field = Field(f);
        std::cout << FieldNames[f] << std::string(18 - std::string(FieldNames[f]).size(), ' ') << "\""
                  << Printable(loaded.values[f]) << "\"\n"
                  << std::string(18, ' ') << Describe(loaded, field).meaning << "\n";
        for (const std::string& problem : ProblemsOfField(loaded.values, field))
            std::cout << std::string(18, ' ') << "set refuses it: " << Printable(problem) << "\n";
    }
}

// The block's format, for scripts that must agree with the program byte for byte.
void ShowFormat() {
    std::cout << ",\n  \"format\": {\"marker\": " << JsonString(CONFIG_MARKER_HEAD CONFIG_MARKER_TAIL)
              << ", \"window\": " << MarkerWindow << ", \"block_size\": " << ConfigBlockSize
              << ", \"file_tail\": " << ConfigFileTail << ", \"area_offset\": " << ConfigAreaOffset
              << ", \"area_size\": " << ConfigAreaSize << ", \"text_size\": " << ConfigTextSize
              << ", \"separator\": " << unsigned(FieldSeparator) << ", \"fields\": [";
    for (uint8_t f = 0; f < FieldCount; ++f) std::cout << (f ? ", " : "") << JsonString(FieldNames[f]);
    std::cout << "]}";
}

void ShowJson(const ProgramFile& file, const Loaded& loaded) {
    std::cout << "{\n  \"file\": " << JsonString(file.path) << ",\n  \"area\": " << file.area
              << ",\n  \"room\": " << Room(loaded.values);
    ShowFormat();
    std::cout << ",\n  \"fields\": {";
    for (uint8_t f = 0; f < FieldCount; ++f) {
        Description d = Describe(loaded, Field(f));
        std::cout << (f ? "," : "") << "\n    " << JsonString(FieldNames[f]) << ": {\"value\": " << JsonString(loaded.values[f])
                  << ", \"meaning\": " << JsonString(d.meaning);
        for (const Fact& fact : d.facts) std::cout << ", " << JsonString(fact.key) << ": " << (fact.bare ? fact.value : JsonString(fact.value));
        std::cout << ", \"problems\": [";
        std::vector<std::string> problems = ProblemsOfField(loaded.values, Field(f));
        for (size_t i = 0; i < problems.size(); ++i) std::cout << (i ? ", " : "") << JsonString(problems[i]);
        std::cout << "]}";
    }
    std::cout << "\n  }\n}\n";
}

}  // namespace

void Show(const std::string& path, bool json) {
    ProgramFile file = LoadProgram(path);
    Loaded loaded = ReadConfiguration(file);
    if (json) ShowJson(file, loaded);
    else ShowText(file, loaded);
}
