// installer.h: the installer's program-wide state and the routines its parts share.
#pragma once
#include "runtime/runtime.h"

// ---- Configuration block ---------------------------------------------------------------------
enum Field : uint8_t {
    CompletionMessage,
    DiskCount,
    StuffText,
    ExitInTarget,
    ArchiveName,
    SpaceNeeded,
    ExecuteStuff,
    ScreenColor,
    HiliteColor,
    DefaultPath,
    FieldCount
};

constexpr uint16_t ConfigBlockSize = 157;
constexpr uint16_t ConfigAreaOffset = 23;   // of the area's first byte within the block
constexpr uint16_t ConfigAreaSize = 130;
constexpr uint16_t ConfigTextSize = 120;    // what composition pads a shorter text to
constexpr uint8_t FieldSeparator = 0xB3;

// The block as the program image carries it. The byte behind it is the zero that ends the
// initialiser, kept out of the block itself.
extern uint8_t ConfigBlock[ConfigBlockSize + 1];

struct InstallConfig {
    Text field[FieldCount];
    Text& operator[](Field f) { return field[f]; }
};
extern InstallConfig Config;
extern int16_t ScreenAttribute;
extern int16_t BoxAttribute;

enum : int16_t { ErrorEndOfBlock = -2 };   // RunError of a read past the block's end word

// Reads items from `size` bytes at `block` from the next read on; a read never goes past them.
void UseItemSource(const uint8_t* block, uint16_t size);
void ReadyItemReader();   // makes the embedded configuration block the source of items
void ReadItem(Text& target);
void LoadConfig();
void SplitConfig(const Text& configText);
Text ComposeConfig();

// ---- Entry screen ----------------------------------------------------------------------------
extern Text Answer;
extern Text SourceDrive;
void ShowStatus(const Text& status);
Text WaitKey();
bool ChoosesSetup(const Text& answer);   // the upper-cased answer asks for the setup run

// ---- Patching the program file ----------------------------------------------------------------
constexpr uint16_t MarkerWindow = 2000;   // bytes at the end of the file that hold the block
// 0 when `searchText` stands within the last `window` bytes of the file `fileName` (ending in 00h),
// else -1, also for a file of 64 KB or more, whose 16-bit positions would wrap. A file it opened
// stays open for WritePatch and ClosePatch.
int16_t FindMarker(const Text& fileName, const Text& searchText, uint16_t window);
// Writes `text` where the found area begins; false when not all of it reached the file.
bool WritePatch(const Text& text);
void ClosePatch();   // closes the file FindMarker opened, if it did

// ---- The two runs ----------------------------------------------------------------------------
[[noreturn]] void SetupRun();
[[noreturn]] void InstallRun();
