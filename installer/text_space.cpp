// text_space.cpp: the installer's text space: 32 KB, room for the entry screen's fill (10,240
// bytes) while it doubles, in 32 slots. A run holds far fewer texts at once (the configuration,
// the answer and source drive, the installation run's three, the temporaries of its deepest
// expression): the rest is margin for a change that holds more.
#include "runtime/runtime.h"

namespace {
constexpr uint16_t SlotCount = 32;
UNCLEARED uint8_t bytes[32768];
TextSlot slots[1 + SlotCount];   // the empty text's, then one for each held text
}

const TextSpace ProgramTextSpace = {bytes, sizeof bytes, slots, SlotCount};
