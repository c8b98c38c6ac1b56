// keyboard.cpp: DOS line input, polling for a key, and keystrokes left in the BIOS type-ahead buffer.
#include "runtime/internal.h"

namespace {

constexpr uint16_t LineBufferSize = 130;
constexpr uint8_t LineMaximum = 128;   // bytes DOS may store, the closing CR included
struct LineBuffer {
    uint8_t bytes[LineBufferSize];
};

constexpr uint8_t NoWait = 0xFF;

constexpr uint16_t HeadWord = 0x1A, TailWord = 0x1C, RingStart = 0x1E;

void DirectInput(Registers& r) {
    r = DosRequest(0x06);
    r.dx = NoWait;
    CallDos(r);
}

}  // namespace

void ReadLine(Text& line) {
    uint8_t* lineBuffer = ServiceArea<LineBuffer>().bytes;
    lineBuffer[0] = LineMaximum;
    lineBuffer[1] = 0;
    Registers r = DosRequest(0x0A);
    r.dx = NearOffset(lineBuffer);
    CallDos(r);
    EndLine();
    uint8_t count = lineBuffer[1] < LineMaximum ? lineBuffer[1] : LineMaximum - 1;
    line = Text(lineBuffer + 2, count);
}

Text PollKey() {
    Registers r;
    DirectInput(r);
    if (r.zero) return Text();
    uint8_t key[2] = {uint8_t(r.ax), 0};
    uint16_t length = 1;
    if (key[0] == 0) {
        DirectInput(r);   // DOS has the scan code ready behind a 00h
        key[length++] = uint8_t(r.ax);
    }
    return Text(key, length);
}

// A text of more than 15 keystrokes keeps its first 15, an extended pair always whole; a 00h
// that ends the text has no scan code and is left out.
void StuffKeys(const Text& keys) {
    uint16_t length = LengthOf(keys);
    if (length == 0) return;
    uint16_t words[TypeAheadKeys];
    uint16_t count = KeystrokeWords(keys.Bytes(), length, words, TypeAheadKeys);
    if (count > TypeAheadKeys) count = TypeAheadKeys;
    DisableInterrupts();
    PokeWord(BiosData, HeadWord, RingStart);
    PokeWord(BiosData, TailWord, uint16_t(RingStart + 2 * count));
    for (uint16_t k = 0; k < count; ++k) PokeWord(BiosData, uint16_t(RingStart + 2 * k), words[k]);
    EnableInterrupts();
}
