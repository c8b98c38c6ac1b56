// main.cpp: QXUNZIP.EXE, the extractor: for now it says so and ends with exit code 3.
#include "runtime/runtime.h"

namespace {

// Tiny, so that the one segment keeps room for an inflate window beside code and stack.
TextSpaceStorage<256, 8> storage;

constexpr uint8_t NothingExtracted = 3;

}  // namespace

const TextSpace ProgramTextSpace = storage.Space();

void ProgramMain() {
    PrintLine("QXUNZIP: nothing to extract yet");
    EndProgram(NothingExtracted);
}
