// installer.h: the installer's program-wide state and the routines its parts share.
#pragma once
#include "rules/config_codec.h"
#include "runtime/runtime.h"

// ---- Configuration block (rules/config_block.h is its format) -------------------------------
// The block as the program image carries it, last in the image: ConfigFileTail bytes.
extern uint8_t ConfigBlock[ConfigFileTail];

// The installer's configuration, taken from its own block at the start.
extern ConfigFields Config;
extern int16_t ScreenAttribute;
extern int16_t BoxAttribute;
void UseConfig(LoadedConfig loaded);   // the globals take what was loaded
void LoadEmbeddedConfig();             // UseConfig of the program's own block

// ---- Entry screen ----------------------------------------------------------------------------
extern Text TypedTarget;   // typed at the entry screen, in capitals: a target path or the setup word
extern Text SourceDrive;
bool ChoosesSetup(const Text& answer);   // the upper-cased answer asks for the setup run

// ---- Shared by both runs (shared.cpp) -----------------------------------------------------------
void ShowStatus(const char* status);   // a blank line, "Installation " and the status, a blank line
Text WaitKey();                        // the first key pressed, upper-cased, not shown

// ---- Patching the program file ----------------------------------------------------------------
// Whether the marker stands within the last MarkerWindow bytes of the file `path` names, so that
// the configuration area behind it is found; false also for a file of 64 KB or more, whose 16-bit
// positions would wrap. A file it opened stays open for the calls below and ClosePatch.
bool FindMarker(const Text& path);
// Whether the found block holds the bytes this program's own block was loaded with; before WritePatch.
bool FoundOwnBlock();
// Writes `text` where the found area begins and reads it back: whether the file holds it there now.
bool WritePatch(const Text& text);
void ClosePatch();   // closes the file FindMarker opened, if it did

// ---- The disk in the drive ----------------------------------------------------------------------
// The file of the program that `command` runs, found on the disk as the interpreter would find it
// (a name without an extension as .COM, .EXE, then .BAT); the empty text when it is not there.
Text ArchiveProgram(const Text& command);
// What stands behind the program's name in `command`, its blank included: the program's tail.
Text ArgumentsOf(const Text& command);
// False for a program file whose header gives more than the file holds: cut short, not to be run.
bool ProgramIsWhole(const Text& path);

// ---- Which disk of the release a copy's disk is, and what arrived (arrival.cpp) --------------
// Directories are "A:\" or "A:\SETUP\", or empty for the current one.
extern const char NotThisDisk[];   // the disk's number and a dot follow
extern const char EmptyDisk[];
extern const char TooManyFiles[];
// Takes what tells the disks apart from the first disk, in the drive at the start: its label.
void LearnRelease(const Text& directory);
// Why the disk in the drive, `directory` on it, is not disk `disk`, or null; counts its files.
const char* CopyDiskFault(int16_t disk, const Text& directory);
// Of the files of `directory`, those `target` (ending in a backslash) does not hold with their
// sizes: the first `shown` names, each behind a blank and ending its line, in `names`; `count`
// tells how many there are in all. Where `more` disks follow, takes the names as brought by this
// run; false when the text space cannot hold them all.
bool NotArrived(const Text& directory, const Text& target, bool more, uint16_t shown, Text& names, uint16_t& count);
// A hash of every entry of `directory` (ending in a backslash), hidden, system and folders too.
uint32_t DirectoryState(const Text& directory);
void ReleaseArrivalState();

// ---- The two runs ----------------------------------------------------------------------------
[[noreturn]] void SetupRun();
[[noreturn]] void InstallRun();

// ---- A fresh start in the same process (the host build's tests) -------------------------------
void ReleaseInstallRunState();   // the installation run's own globals

// Frees the texts the installer's globals hold, as the program finds them when DOS starts it.
inline void ReleaseInstallerState() {
    ReleaseInstallRunState();
    ReleaseArrivalState();
    for (Text& field : Config.field) ReleaseText(field);
    ReleaseText(TypedTarget);
    ReleaseText(SourceDrive);
}
