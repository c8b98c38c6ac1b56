// text_space.cpp: the installer's text space: 32 KB in 256 slots, room for the entry screen's
// fill (10,240 bytes) while it doubles.
#include "runtime/runtime.h"

namespace {
TextSpaceStorage<32768, 256> storage;
}

const TextSpace ProgramTextSpace = storage.Space();
