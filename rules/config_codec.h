// config_codec.h: the configuration block read item by item, split into its ten fields, and a new
// configuration text composed, over the run-time's texts: the installer and qxconf alike.
#pragma once
#include "rules/config_block.h"
#include "runtime/runtime.h"

struct ConfigFields {
    Text field[FieldCount];
    Text& operator[](Field f) { return field[f]; }
    const Text& operator[](Field f) const { return field[f]; }
};
// What a start takes from a block: the ten fields and the two attributes made from the colours.
struct LoadedConfig {
    ConfigFields fields;
    int16_t screenAttribute;
    int16_t boxAttribute;
};

enum : int16_t { ErrorEndOfBlock = -2 };   // RunError of a read past the block's end word

// Reads items from `size` bytes at `block` from the next read on; a read never goes past them.
void UseItemSource(const uint8_t* block, uint16_t size);
// The next item into `target`; false, the target empty, at the block's end word.
bool ReadItem(Text& target);
// Splits the text at its separators into `fields`; a field the text does not reach keeps its value.
void SplitConfig(const Text& configText, ConfigFields& fields);
LoadedConfig LoadConfig(const uint8_t* block, uint16_t size);
Text ComposeConfig(const ConfigFields& fields);

// What an installation leaves at the DOS prompt: StuffText's keystrokes, and the Enter behind them
// when ExecuteStuff is yes (`enter`). A field holds no 00h, so the Enter stays a keystroke of its own.
inline uint16_t LeftKeystrokes(const uint8_t* keys, uint16_t length, bool enter) { return uint16_t(KeystrokeCount(keys, length) + enter); }
