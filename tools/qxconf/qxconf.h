// qxconf.h: what the parts of the distributor's tool share: the ten values, the program file that
// carries them, the rules a value must meet, and the two kinds of refusal.
#pragma once
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "installer/installer.h"

// Input the tool refuses (exit 1), and a command line it cannot make sense of (exit 2).
struct Refusal : std::runtime_error {
    using runtime_error::runtime_error;
};
struct UsageError : std::runtime_error {
    using runtime_error::runtime_error;
};

using Values = std::array<std::string, FieldCount>;
using Changes = std::vector<std::pair<Field, std::string>>;

// ---- Field names (FieldNames, beside the block's format) --------------------------------------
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
Loaded ReadConfiguration(const ProgramFile& file);
// Composes the values into the area of file.bytes; only the area's bytes change. The values must
// hold at most 120 characters together, which is what fits the area with the ten separators.
void ComposeInto(ProgramFile& file, const Values& values);
// Replaces the file by a new one holding `bytes`, with the old one's mode, in one rename.
void ReplaceFile(const std::string& path, const std::string& bytes);

// ---- Rules -----------------------------------------------------------------------------------
uint16_t KeystrokesOf(const std::string& keys);
int16_t DisksOf(const Values& values);                 // as the installation run counts them
std::string ArchiveCommandName(const Values& values, int16_t disk);
bool IsDosName(const std::string& name);               // an 8.3 name of allowed characters
std::string Printable(const std::string& value);       // other bytes than printable ASCII as [XXh]
std::string Hex(unsigned byte);                        // two hex digits and h
// What set would refuse in the field's value, naming the field and the reason.
std::vector<std::string> ProblemsOfField(const Values& values, Field field);
// Applies the changes to the file's bytes, refusing (and changing nothing) when a rule fails.
void ApplyChanges(ProgramFile& file, const Changes& changes);

// ---- Commands --------------------------------------------------------------------------------
void Show(const std::string& path, bool json);
void Disks(const std::vector<std::string>& arguments);
