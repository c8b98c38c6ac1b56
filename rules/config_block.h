// config_block.h: the configuration block's format, the one place its numbers stand: the two
// records, the area and its fields, the block's place at the end of the program image and in the
// packed program file, the window setup searches and the one search for the marker. The installer,
// its linker script (through ConfigFileTail), the packer, the host tests and qxconf take them from
// here; the DOSBox tests read them from `qxconf show --json`.
#pragma once
#include <stdint.h>

// The block, 157 bytes:
//   5Dh 08h ' ' '"' PatchLocation '"' 00h      the marker record
//   5Eh 08h ' ' '"' <area: 130 bytes> '"' 00h   the configuration record
//   FFh FFh                                     the end word
// and behind it the 00h that ends its initialiser: the linked image's last 158 bytes. The packed
// program file carries them where the window begins (tools/dos_pack).
//
// The marker stands whole in the program file only once, in the block: setup joins it from two
// halves at run time, so that its search cannot stop at a copy among the program's constants.
#define CONFIG_MARKER_HEAD "Patch"
#define CONFIG_MARKER_TAIL "Location"
// The window as digits too, for the texts that name it.
#define CONFIG_WINDOW 2000
#define CONFIG_DIGITS(n) CONFIG_DIGITS_OF(n)
#define CONFIG_DIGITS_OF(n) #n

constexpr uint16_t ConfigMarkerLength = sizeof CONFIG_MARKER_HEAD CONFIG_MARKER_TAIL - 1;
constexpr uint16_t ConfigRecordHead = 4;     // a record's tag of two bytes, space, opening quote
constexpr uint16_t ConfigMarkerToArea = 6;   // closing quote, 00h, then the next record's head
constexpr uint16_t ConfigAreaOffset = ConfigRecordHead + ConfigMarkerLength + ConfigMarkerToArea;
constexpr uint16_t ConfigAreaSize = 130;
constexpr uint16_t ConfigBlockSize = ConfigAreaOffset + ConfigAreaSize + 4;   // quote, 00h, end word
constexpr uint16_t ConfigFileTail = ConfigBlockSize + 1;                       // the 00h behind it
// The same as digits, for the linker script's check (config.cpp exports it as a symbol).
#define CONFIG_FILE_TAIL 158
static_assert(ConfigFileTail == CONFIG_FILE_TAIL, "one file tail");
constexpr uint16_t MarkerWindow = CONFIG_WINDOW;   // bytes at the end of the file that hold the block
// The packed program file's block starts the window, so that setup's one-byte reads reach the
// marker at once.
constexpr uint16_t ConfigBlockFromEnd = MarkerWindow;
constexpr uint16_t ConfigTextSize = 120;           // what composition pads a shorter text to
constexpr uint8_t FieldSeparator = 0xB3;

// The area's text: ten fields, each ended by the separator.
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

// What the ten answers hold together at most: the area less a separator each. As digits too, for
// the texts that name it.
#define CONFIG_ANSWERS_MOST 120
constexpr uint16_t ConfigAnswersMost = ConfigAreaSize - FieldCount;
static_assert(ConfigAnswersMost == CONFIG_ANSWERS_MOST, "one count of the answers");

constexpr const char* FieldNames[FieldCount] = {
    "CompletionMessage", "DiskCount",    "StuffText",   "ExitInTarget", "ArchiveName",
    "SpaceNeeded",       "ExecuteStuff", "ScreenColor", "HiliteColor",  "DefaultPath",
};

// Why a byte of a value would not read back at the next start as it was meant, or None. Bytes
// from 80h up (but the separator) are the code page's characters, which the area carries.
enum class StoreFault : uint8_t {
    None,
    Quote,       // 22h ends the quoted item early: this field and every later one read as empty
    Separator,   // splits the field in two, and the later ones move on
    Control,     // below 20h, or 7Fh: a key, not a character the screen shows
};
inline StoreFault StoredByteFault(uint8_t c) {
    constexpr uint8_t FirstPrintable = 0x20, Delete = 0x7F;
    if (c == '"') return StoreFault::Quote;
    if (c == FieldSeparator) return StoreFault::Separator;
    return c < FirstPrintable || c == Delete ? StoreFault::Control : StoreFault::None;
}

// ---- The search for the marker ------------------------------------------------------------------
// Setup reads the file a byte at a time, so the search takes one byte at a time. A byte that
// breaks a partial match is not tried again as the start of one: every caller finds the same place
// or none.
struct MarkerSearch {
    const uint8_t* marker;
    uint16_t length;
    uint16_t matched;
};

// Takes the next byte; true once the whole marker has been taken.
inline bool MarkerTaken(MarkerSearch& search, uint8_t byte) {
    search.matched = byte == search.marker[search.matched] ? uint16_t(search.matched + 1) : 0;
    return search.matched == search.length;
}

// Where the first whole marker ends in `bytes` (the offset behind its last byte); 0 when none does.
uint32_t MarkerEndIn(const uint8_t* bytes, uint32_t length);
