// text_space.cpp: the small-limits host build's text space, in place of the program's own: 2 KB in
// 12 slots (the ten fields and two more), so that reclaiming and running out of room or of slots
// happen in ordinary tests and fuzz inputs, as Lua's ltests.h shrinks its buffers "to give some
// bugs a chance".
#include "runtime/runtime.h"

namespace {
TextSpaceStorage<2048, 12> storage;
}

const TextSpace ProgramTextSpace = storage.Space();
