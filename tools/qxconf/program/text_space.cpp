// text_space.cpp: qxconf's text space for the installer's block code: as large as the installer's.
#include "runtime/runtime.h"

namespace {
TextSpaceStorage<32768, 256> storage;
}

const TextSpace ProgramTextSpace = storage.Space();
