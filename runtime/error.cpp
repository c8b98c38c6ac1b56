// error.cpp: RunError, the code of the last failing run-time service, and the rule that keeps a first code.
#include "runtime/runtime.h"

int16_t RunError = 0;

void RecordError(int16_t code) {
    if ((RunError & 0xFF) == 0) RunError = code;
}
