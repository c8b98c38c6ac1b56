// qxconf.h: what the parts of the distributor's tool share: the ten values, the program file that
// carries them, the rules a value must meet, the two kinds of refusal and the table of commands.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "installer/installer.h"

using Json = nlohmann::ordered_json;

// One problem of the input: the file it is in and the line there, when it has them, and why.
struct Problem {
    std::string file;
    uint32_t line = 0;
    std::string message;
};

// Input the tool refuses (exit 1): its text, as printed, and its problems, for JSON (the text
// alone, in no file, unless they are given); and a command line it cannot make sense of (exit 2).
struct Refusal : std::runtime_error {
    std::vector<Problem> problems;
    explicit Refusal(const std::string& text) : runtime_error(text), problems{{"", 0, text}} {}
    Refusal(const std::string& text, std::vector<Problem> all) : runtime_error(text), problems(std::move(all)) {}
};
// Refuses with each of `problems` a problem of its own, behind `where` (a release file's
// "FILE:LINE: ", or nothing), one line each; returns when there is none.
inline void RefuseAll(const std::string& where, const std::vector<std::string>& problems) {
    if (problems.empty()) return;
    std::string all;
    std::vector<Problem> each;
    for (const std::string& p : problems) {
        all += (all.empty() ? "" : "\n") + where + p;
        each.push_back({"", 0, where + p});
    }
    throw Refusal(all, each);
}
struct UsageError : std::runtime_error {
    using runtime_error::runtime_error;
};

using Values = std::array<std::string, FieldCount>;
using Changes = std::vector<std::pair<Field, std::string>>;
using FieldProblems = std::vector<std::pair<Field, std::string>>;

// Refused values, each problem with the field it is about, so that a release file can name the line.
struct ValuesRefusal : Refusal {
    FieldProblems byField;
    explicit ValuesRefusal(const FieldProblems& all);
};

// ---- Field names (FieldNames, beside the block's format) --------------------------------------
bool FieldNamed(const std::string& name, Field& field);            // in any case
Changes ParseChanges(const std::vector<std::string>& arguments);   // NAME=VALUE each

// ---- The program file ------------------------------------------------------------------------
struct ProgramFile {
    std::string path;
    std::string bytes;
    size_t area;   // offset of the configuration area's first byte
};

// What the program reads at start from the file's block.
struct Loaded {
    Values values;
    int16_t screenAttribute;
    int16_t boxAttribute;
};

ProgramFile LoadProgram(const std::string& path);
ProgramFile ProgramOf(const std::string& path, const std::string& bytes);   // checked as LoadProgram does
// The program file at `path`, or the INSTALL.COM inside it when it is a floppy image.
ProgramFile LoadProgramOrImage(const std::string& path);
Loaded ReadConfiguration(const ProgramFile& file);
// Composes the values into the area of file.bytes; only the area's bytes change. The values must
// hold at most ConfigAnswersMost characters together, what fits the area with the ten separators.
void ComposeInto(ProgramFile& file, const Values& values);
// Replaces the file by a new one holding `bytes`, with the old one's mode, in one rename.
void ReplaceFile(const std::string& path, const std::string& bytes);
// The bytes of a file, all of them, or a refusal naming it and why (tools/host/whole_file.h).
std::string ReadWhole(const std::string& path);

// ---- Rules -----------------------------------------------------------------------------------
uint16_t KeystrokesOf(const std::string& keys);
uint16_t LeftKeystrokesOf(const Values& values);       // what the run leaves at the DOS prompt
int16_t DisksOf(const Values& values);                 // as the installation run counts them
std::string ArchiveCommandName(const Values& values, int16_t disk);
// The name the run gives the archive of disk `disk` (from 1) of `disks`: the disk number behind
// it when there are several.
std::string DiskArchiveName(const std::string& name, size_t disk, size_t disks);
// What the command interpreter runs, in the order it tries them: ".COM, .EXE or .BAT".
std::string ProgramExtensionList();
// Why DOS cannot hold the host's name of a file or a folder, or a volume label (either is upper-cased
// as it goes onto the disks), by the one DOS-name rule; empty when it can.
std::string DosNameProblem(const std::string& name);
std::string DosLabelProblem(const std::string& label);
std::string Printable(const std::string& value);       // other bytes than printable ASCII as [XXh]
std::string Hex(unsigned byte);                        // two hex digits and h
// What set would refuse in the field's value, naming the field and the reason.
std::vector<std::string> ProblemsOfField(const Values& values, Field field);
// Applies the changes to the file's bytes, refusing (and changing nothing) when a rule fails.
void ApplyChanges(ProgramFile& file, const Changes& changes);

// ---- Colours ---------------------------------------------------------------------------------
std::string ColourName(uint8_t attribute);             // "yellow on blue", "blinking white on red"
// The attribute of colours named as ColourName writes them (or in another common spelling: gray),
// in any case, or given as the byte show prints ("1Fh"); false if none.
bool ColourNumber(const std::string& name, uint8_t& attribute);
// The sentence that tells the forms ColourNumber takes, every colour's name in it.
std::string ColourForms();

// ---- Output and other programs ---------------------------------------------------------------
// A field's bytes as the characters DOS shows for them (code page 437), in UTF-8. Host paths go
// into JSON as they are: the printer replaces what is not UTF-8.
std::string JsonText(const std::string& cp437);
std::string Dumped(const Json& data);                  // JSON text, two spaces an indent
// Problems as JSON: {file, line, message} each, file and line null where there is none.
Json Listed(const std::vector<Problem>& problems);
// Runs a program (searched in PATH) and returns what it printed; a failure is refused, naming
// `missing` when the program cannot be started at all, else as ToolFailed with the last line of
// what it said on its standard error, which is not shown otherwise.
std::string Output(const std::vector<std::string>& command, const std::string& missing);
struct ToolFailed : Refusal {
    using Refusal::Refusal;
};

// The file or folder `name` that an installed tool carries in share/qxconf (cmake --install), or
// `built`, where the build keeps it, for a tool run from the build; whether it is run from there,
// the one case in which its messages may name the project's scripts.
std::string Shipped(const std::string& name, const std::string& built);
bool RunFromBuild();

// A folder made inside `inside` for a run's own files, removed with them however the run ends;
// its name is `name` and six random characters.
struct WorkFolder {
    std::string path;
    explicit WorkFolder(const std::string& inside, const std::string& name = ".qxconf-");
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
};

// ---- Commands --------------------------------------------------------------------------------
// What a command found or made, for JSON as it is and for people through the command's printer.
struct Outcome {
    Json data;
    int status = 0;   // 0 done; 1 something that would be refused was found
};

// One command: its name and synopsis make the help; define binds its options to a request of
// its own and returns the run over that request once the command line is parsed.
struct Command {
    const char* name;
    const char* synopsis;
    std::function<Outcome()> (*define)(CLI::App& command);
    void (*print)(const Json& data);
};

// What show finds in a program file or an image; check reports from it.
Outcome Shown(const std::string& program);

extern const Command ShowCommand, CheckCommand, SetCommand, DisksCommand, BuildCommand, TryCommand, WebCommand;
