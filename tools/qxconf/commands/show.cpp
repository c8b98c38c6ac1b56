// show.cpp: the show command: the ten values of a program file (or of the INSTALL.COM on an
// image) and what each means when the installation runs; exit 1 when it lists what set would refuse.
#include <iostream>

#include "tools/qxconf/qxconf.h"

namespace {

struct ShowRequest {
    std::string program;
};

std::string Number(long long n) { return std::to_string(n); }

// What a field means to the run, and the facts behind it for scripts.
struct Description {
    std::string meaning;
    Json facts = Json::object();
};

Description Colour(int16_t attribute, const std::string& where) {
    uint8_t byte = uint8_t(attribute);
    return {where + ": attribute " + Number(attribute) + " (byte " + Hex(byte) + "), " + ColourName(byte),
            {{"attribute", attribute}, {"byte", byte}, {"colours", ColourName(byte)}}};
}

Description Keystrokes(uint16_t keys, const std::string& what) {
    bool fits = keys <= TypeAheadKeys;
    return {what + ": " + Number(keys) + " keystroke" + (keys == 1 ? "" : "s") + (fits ? " of the " : ", more than the ") + Number(TypeAheadKeys) + " that fit",
            {{"keystrokes", keys}, {"fits", fits}}};
}

Description Describe(const Loaded& loaded, Field field) {
    const Values& v = loaded.values;
    int16_t disks = DisksOf(v);
    bool enter = v[ExecuteStuff] == "Y";
    switch (field) {
    case CompletionMessage:
        return {"printed below 'Installation Completed!'"};
    case DiskCount:
        return {disks < 1 ? "no disk is installed" : Number(disks) + (disks == 1 ? " disk" : " disks"), {{"disks", disks}}};
    case StuffText: {
        uint16_t keys = LeftKeystrokesOf(v);
        return Keystrokes(keys, keys == 0 ? "nothing waits at the DOS prompt" : "waits at the DOS prompt" + std::string(enter ? " with Enter" : ""));
    }
    case ExitInTarget:
        return {v[ExitInTarget] == "Y" ? "yes: the run ends in the target directory" : "no", {{"yes", v[ExitInTarget] == "Y"}}};
    case ArchiveName: {
        if (v[ArchiveName].empty()) return {"copy mode: every file of each disk is copied", {{"mode", "copy"}}};
        std::string first = ArchiveCommandName(v, 1), last = ArchiveCommandName(v, disks);
        std::string runs = disks > 1 ? first + " to " + last : first;
        return {"archive mode: runs " + runs + " from the root of the source drive", {{"mode", "archive"}, {"first", first}, {"last", last}}};
    }
    case SpaceNeeded: {
        int32_t bytes = ParseNumber(Text(v[SpaceNeeded].data(), uint16_t(v[SpaceNeeded].size())));
        return {Number(bytes) + " bytes must be free on the target drive", {{"bytes", bytes}}};
    }
    case ExecuteStuff:
        return {enter ? "yes: Enter follows the keystrokes, so they run" : "no", {{"yes", enter}}};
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

size_t Room(const Values& values) {
    size_t used = 0;
    for (const std::string& value : values) used += value.size();
    size_t fits = ConfigAnswersMost;
    return used > fits ? 0 : fits - used;
}

// The block's format, for scripts that must agree with the program byte for byte.
Json Format() {
    return {{"marker", CONFIG_MARKER_HEAD CONFIG_MARKER_TAIL}, {"window", MarkerWindow}, {"block_size", ConfigBlockSize},
            {"area_offset", ConfigAreaOffset}, {"area_size", ConfigAreaSize},
            {"text_size", ConfigTextSize}, {"separator", FieldSeparator}, {"fields", FieldNames}};
}

}  // namespace

Outcome Shown(const std::string& program) {
    ProgramFile file = LoadProgramOrImage(program);
    Loaded loaded = ReadConfiguration(file);
    Json fields = Json::object();
    std::vector<Problem> problems;
    for (uint8_t f = 0; f < FieldCount; ++f) {
        Description d = Describe(loaded, Field(f));
        Json field = {{"value", JsonText(loaded.values[f])}, {"shown", Printable(loaded.values[f])}, {"meaning", d.meaning}};
        field.update(d.facts);
        field["problems"] = ProblemsOfField(loaded.values, Field(f));
        for (const Json& problem : field["problems"]) problems.push_back({file.path, 0, problem.get<std::string>()});
        fields[FieldNames[f]] = field;
    }
    return {{{"file", file.path}, {"area", file.area}, {"room", Room(loaded.values)}, {"format", Format()}, {"fields", fields},
             {"problems", Listed(problems)}},
            !problems.empty()};
}

namespace {

void PrintShow(const Json& data) {
    std::cout << data["file"].get<std::string>() << ": configuration area at offset " << data["area"] << ", room for "
              << data["room"] << " more characters\n";
    for (const auto& [name, field] : data["fields"].items()) {
        std::cout << name << std::string(18 - name.size(), ' ') << "\"" << field["shown"].get<std::string>() << "\"\n"
                  << std::string(18, ' ') << field["meaning"].get<std::string>() << "\n";
        for (const auto& problem : field["problems"]) std::cout << std::string(18, ' ') << "set refuses it: " << problem.get<std::string>() << "\n";
    }
}

std::function<Outcome()> Define(CLI::App& command) {
    auto r = std::make_shared<ShowRequest>();
    command.add_option("INSTALL.COM", r->program, "the program file, or a floppy image with INSTALL.COM in its root")->required();
    return [r] { return Shown(r->program); };
}

}  // namespace

const Command ShowCommand = {"show",
                             "prints the ten values of INSTALL.COM and what each does when the installation runs; "
                             "exit 1 when it lists a value that set would refuse",
                             Define, PrintShow};
