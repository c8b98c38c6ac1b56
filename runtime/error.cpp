// error.cpp: RunError, the code of the last outcome of a run-time service, the places it is set,
// and the rule that keeps a first code.
#include "runtime/internal.h"

int16_t RunError = 0;

bool RunOutcome(int16_t code) {
    RunError = code;
    return code == 0;
}

bool DosOutcome(const Registers& r) { return RunOutcome(r.carry ? int16_t(r.ax) : 0); }

void RecordError(int16_t code) {
    if ((RunError & 0xFF) == 0) RunError = code;
}
