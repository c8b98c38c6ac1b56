// keystrokes.h: what a text types into the BIOS keyboard: each byte one key (its character), 00h
// and the byte behind it one extended key (its scan code), and a 00h that ends the text none.
#pragma once
#include <stdint.h>

// How many keystrokes `keys` types; the words of the first `room` go to `words` (character in the
// low byte, scan code in the high).
uint16_t KeystrokeWords(const uint8_t* keys, uint16_t length, uint16_t* words, uint16_t room);

inline uint16_t KeystrokeCount(const uint8_t* keys, uint16_t length) { return KeystrokeWords(keys, length, nullptr, 0); }

// What an installation leaves at the DOS prompt: StuffText's keystrokes, and the Enter behind them
// when ExecuteStuff is yes (`enter`). A field holds no 00h, so the Enter stays a keystroke of its own.
inline uint16_t LeftKeystrokes(const uint8_t* keys, uint16_t length, bool enter) { return uint16_t(KeystrokeCount(keys, length) + enter); }
