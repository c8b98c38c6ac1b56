// rules.cpp: what a value must be for the installation run to use it as meant,
// and the change of values in a program file, which writes nothing unless every rule holds.
#include <algorithm>
#include <cstring>

#include "rules/answer_numbers.h"
#include "rules/archive_name.h"
#include "rules/config_codec.h"
#include "rules/target_path.h"
#include "tools/qxconf/qxconf.h"

namespace {

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::string Quoted(const std::string& value) { return "\"" + Printable(value) + "\""; }

// What no field may hold, since the block would read back differently: the program's own rule.
std::string StoreProblem(const std::string& value) {
    for (unsigned char c : value) {
        switch (StoredByteFault(c)) {
        case StoreFault::None: continue;
        case StoreFault::Quote:
            return "holds a double quote (22h), which ends the configuration text early: this field and every later one would read as empty";
        case StoreFault::Separator: return "holds B3h, the field separator: the field would split in two and the later ones move on";
        case StoreFault::Control: return "holds the byte " + Hex(c) + ", a control key, which no line of the screen shows";
        }
    }
    return "";
}

// A value given on the host: DOS shows its bytes from 80h up as characters of its code page, which
// the host's text (UTF-8) is not. A program's own value holds them as DOS's setup stored them.
std::string HostProblem(const std::string& value) {
    for (unsigned char c : value)
        if (c >= 0x80) return "holds the byte " + Hex(c) + ", which DOS would show as a character of its code page: give ASCII characters";
    return "";
}

// What set refuses in a value given on the host, before any rule of the run.
std::string GivenProblem(const std::string& value) {
    std::string problem = StoreProblem(value);
    return problem.empty() ? HostProblem(value) : problem;
}

// The rule setup asks again by, over the value's bytes.
std::string AnswerFault(const char* (*fault)(const uint8_t*, uint16_t), const std::string& value) {
    const char* reason = fault(reinterpret_cast<const uint8_t*>(value.data()), uint16_t(std::min<size_t>(value.size(), UINT16_MAX)));
    return reason ? reason : "";
}

std::string YesNo(const std::string& value) {
    if (value.empty() || value == "Y" || value == "N") return "";
    return "is neither Y nor N (the run takes any text but Y as no, YES included)";
}

std::string Fits(uint16_t keystrokes, const std::string& what) {
    if (keystrokes <= TypeAheadKeys) return "";
    return std::to_string(keystrokes) + " keystrokes" + what + " do not fit the " + std::to_string(TypeAheadKeys) + " of the keyboard type-ahead buffer";
}

std::string DiskCountProblem(const Values& v) { return AnswerFault(DiskCountFault, v[DiskCount]); }

std::string StuffTextProblem(const Values& v) {
    return Fits(LeftKeystrokesOf(v), v[ExecuteStuff] == "Y" ? " (with the Enter of ExecuteStuff=Y)" : "");
}

std::string ExitInTargetProblem(const Values& v) { return YesNo(v[ExitInTarget]); }

// The installation run's own rule, told with the disk's name it struck.
std::string ArchiveNameProblem(const Values& v) {
    const std::string& name = v[ArchiveName];
    int16_t disks = DisksOf(v);
    ArchiveCheck check = CheckArchiveName(reinterpret_cast<const uint8_t*>(name.data()), uint16_t(std::min<size_t>(name.size(), UINT16_MAX)), disks);
    switch (check.fault) {
    case ArchiveFault::None: return "";
    case ArchiveFault::Extension:
        return "has an extension, but with " + std::to_string(disks) +
               " disks the disk number goes behind the whole name: give it without one (DATA runs DATA1, DATA2, ...)";
    case ArchiveFault::Name: {
        std::string command = ArchiveCommandName(v, check.disk);
        return "as " + command + " " + DosNameProblem(command);
    }
    case ArchiveFault::Program: return "is no program the command interpreter runs (" + ProgramExtensionList() + ")";
    }
    return "";
}

std::string SpaceNeededProblem(const Values& v) { return AnswerFault(SpaceNeededFault, v[SpaceNeeded]); }

std::string ExecuteStuffProblem(const Values& v) { return YesNo(v[ExecuteStuff]); }

std::string ColourProblem(const std::string& value) {
    std::string reason = AnswerFault(ColourFault, value);
    return reason.empty() ? reason : reason + " " + ColourForms();
}
std::string ScreenColorProblem(const Values& v) { return ColourProblem(v[ScreenColor]); }
std::string HiliteColorProblem(const Values& v) { return ColourProblem(v[HiliteColor]); }

// The installation run's own rule. The distribution disk's root leaves the copy command room for
// any path the rule lets through.
std::string DefaultPathProblem(const Values& v) {
    const std::string& path = v[DefaultPath];
    uint16_t length = uint16_t(std::min<size_t>(path.size(), UINT16_MAX));
    PathFault fault = DefaultPathFault(reinterpret_cast<const uint8_t*>(path.data()), length, CommandTextLimit);
    if (fault != PathFault::None) return PathFaultReason(fault);
    return Fits(KeystrokesOf(path), "");
}

struct Rule {
    Field field;
    Field alsoReads;   // another field the check depends on
    std::string (*problem)(const Values&);
};

const Rule Rules[] = {
    {DiskCount, DiskCount, DiskCountProblem},
    {StuffText, ExecuteStuff, StuffTextProblem},
    {ExitInTarget, ExitInTarget, ExitInTargetProblem},
    {ArchiveName, DiskCount, ArchiveNameProblem},
    {SpaceNeeded, SpaceNeeded, SpaceNeededProblem},
    {ExecuteStuff, ExecuteStuff, ExecuteStuffProblem},
    {ScreenColor, ScreenColor, ScreenColorProblem},
    {HiliteColor, HiliteColor, HiliteColorProblem},
    {DefaultPath, DefaultPath, DefaultPathProblem},
};

std::string FieldProblem(Field field, const std::string& value, const std::string& reason) {
    return std::string(FieldNames[field]) + " " + Quoted(value) + ": " + reason;
}

// The problems of the rules on `fields` and of those that read them.
FieldProblems ProblemsOf(const Values& values, const std::vector<Field>& fields) {
    FieldProblems problems;
    auto named = [&](Field f) { return std::find(fields.begin(), fields.end(), f) != fields.end(); };
    for (const Rule& rule : Rules) {
        if (!named(rule.field) && !named(rule.alsoReads)) continue;
        std::string reason = rule.problem(values);
        if (!reason.empty()) problems.emplace_back(rule.field, FieldProblem(rule.field, values[rule.field], reason));
    }
    return problems;
}

std::string Joined(const FieldProblems& problems) {
    std::string all;
    for (const auto& problem : problems) all += (all.empty() ? "" : "\n") + problem.second;
    return all;
}

// Colours may be given as show prints them; the field holds the attribute number.
std::string ColourValue(Field field, const std::string& value) {
    uint8_t attribute;
    if ((field == ScreenColor || field == HiliteColor) && ColourNumber(value, attribute)) return std::to_string(attribute);
    return value;
}

}  // namespace

ValuesRefusal::ValuesRefusal(const FieldProblems& all) : Refusal(Joined(all), {}), byField(all) {
    for (const auto& problem : all) problems.push_back({"", 0, problem.second});
}

bool FieldNamed(const std::string& name, Field& field) {
    const char* const* known = std::find_if(std::begin(FieldNames), std::end(FieldNames),
                                            [&](const char* n) { return SameName(name, n); });
    field = Field(known - std::begin(FieldNames));
    return known != std::end(FieldNames);
}

Changes ParseChanges(const std::vector<std::string>& arguments) {
    Changes changes;
    for (const std::string& argument : arguments) {
        size_t equals = argument.find('=');
        if (equals == std::string::npos) throw UsageError("expected NAME=VALUE, got " + Quoted(argument));
        std::string name = argument.substr(0, equals);
        Field field;
        if (!FieldNamed(name, field)) throw UsageError("no field is named " + Quoted(name));
        for (const auto& change : changes)
            if (change.first == field) throw UsageError(std::string(FieldNames[field]) + " is given twice");
        changes.emplace_back(field, argument.substr(equals + 1));
    }
    return changes;
}

uint16_t KeystrokesOf(const std::string& keys) {
    return KeystrokeCount(reinterpret_cast<const uint8_t*>(keys.data()), uint16_t(std::min<size_t>(keys.size(), UINT16_MAX)));
}

uint16_t LeftKeystrokesOf(const Values& values) {
    const std::string& keys = values[StuffText];
    return LeftKeystrokes(reinterpret_cast<const uint8_t*>(keys.data()), uint16_t(std::min<size_t>(keys.size(), UINT16_MAX)),
                          values[ExecuteStuff] == "Y");
}

int16_t DisksOf(const Values& values) {
    return DiskCountOf(ParseNumber(Text(values[DiskCount].data(), uint16_t(values[DiskCount].size()))));
}

std::string DiskArchiveName(const std::string& name, size_t disk, size_t disks) {
    uint8_t digits[LongestDiskNumber];
    uint16_t count = DiskNumberDigits(int16_t(disk), int16_t(std::min<size_t>(disks, INT16_MAX)), digits);
    return name + std::string(reinterpret_cast<const char*>(digits), count);
}

std::string ArchiveCommandName(const Values& values, int16_t disk) {
    return DiskArchiveName(values[ArchiveName], size_t(disk), size_t(std::max<int16_t>(DisksOf(values), 0)));
}

std::string ProgramExtensionList() {
    std::string list;
    for (uint8_t e = 0; e < ProgramExtensionCount; ++e)
        list += std::string(e == 0 ? "" : e + 1 == ProgramExtensionCount ? " or " : ", ") + ProgramExtensions[e];
    return list;
}

std::string Hex(unsigned byte) {
    const char* digits = "0123456789ABCDEF";
    return std::string{digits[byte >> 4 & 15], digits[byte & 15]} + "h";
}

std::string Printable(const std::string& value) {
    std::string shown;
    for (unsigned char c : value) shown += c >= 0x20 && c <= 0x7E ? std::string(1, char(c)) : "[" + Hex(c) + "]";
    return shown;
}

std::vector<std::string> ProblemsOfField(const Values& values, Field field) {
    std::string stored = StoreProblem(values[field]);
    if (!stored.empty()) return {FieldProblem(field, values[field], stored)};
    for (const Rule& rule : Rules) {
        std::string reason = rule.field == field ? rule.problem(values) : "";
        if (!reason.empty()) return {FieldProblem(field, values[field], reason)};
    }
    return {};
}

void ApplyChanges(ProgramFile& file, const Changes& changes) {
    Values values = ReadConfiguration(file).values;
    std::vector<Field> changed;
    FieldProblems problems;
    // A value whose bytes the area cannot carry keeps the program's own while the others are
    // judged, so that every value's problem shows at once.
    for (const auto& [field, value] : changes) {
        std::string given = GivenProblem(value);
        if (!given.empty()) {
            problems.emplace_back(field, FieldProblem(field, value, given));
            continue;
        }
        values[field] = ColourValue(field, value);
        changed.push_back(field);
    }
    size_t total = 0;
    for (const std::string& value : values) total += value.size();
    if (!changed.empty() && total > ConfigAnswersMost) {
        std::string names;
        for (Field f : changed) names += (names.empty() ? "" : ", ") + std::string(FieldNames[f]);
        problems.emplace_back(changed.front(), names + ": the ten values would hold " + std::to_string(total) + " characters; at most " +
                                                   std::to_string(ConfigAnswersMost) + " fit the " + std::to_string(ConfigAreaSize) +
                                                   "-byte configuration area beside the ten separators");
        throw ValuesRefusal(problems);   // the rules judge the composed area, which this cannot be
    }
    ProgramFile changedFile = file;
    ComposeInto(changedFile, values);
    // The rules judge what the program will read back, capitals included.
    for (auto& problem : ProblemsOf(ReadConfiguration(changedFile).values, changed)) problems.push_back(problem);
    if (!problems.empty()) throw ValuesRefusal(problems);
    file = changedFile;
}
