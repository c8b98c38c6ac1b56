// process.cpp: the simulated DOS's version, memory block, PSP and program end.
#include "platform/sim/services.h"

namespace sim {

void Version(Registers& r) {
    r.ax = uint16_t(NextRun().dosMinor << 8 | NextRun().dosMajor);
    r.bx = 0;
    r.cx = 0;
}

void ResizeMemory(Registers& r) {
    uint16_t available = uint16_t(TopOfMemory - PspSegment);
    if (r.es != PspSegment) return Fail(r, 9);   // not a block DOS handed out
    if (r.bx > available) {
        r.bx = available;
        return Fail(r, 8);
    }
    Machine().memoryBlockParagraphs = r.bx;
    Succeed(r);
}

void Terminate(Registers& r) {
    Machine().ended = true;
    Machine().exitCode = uint8_t(r.ax);
    throw Ended{};
}

void CurrentPsp(Registers& r) { r.bx = PspSegment; }

}  // namespace sim
