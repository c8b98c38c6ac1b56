// keystrokes.cpp: the keystrokes of a text, counted and made into the BIOS keyboard's words;
// no machine under it, so that qxconf links it with the texts.
#include "runtime/runtime.h"

uint16_t KeystrokeWords(const uint8_t* keys, uint16_t length, uint16_t* words, uint16_t room) {
    uint16_t count = 0;
    for (uint16_t i = 0; i < length; ++i) {
        uint16_t word = keys[i];
        if (word == 0) {
            if (++i == length) break;
            word = uint16_t(uint16_t(keys[i]) << 8);
        }
        if (count < room) words[count] = word;
        ++count;
    }
    return count;
}
