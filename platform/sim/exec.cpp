// exec.cpp: the simulated DOS's file-name parsing and EXEC, and the stand-in command interpreter.
#include "platform/sim/services.h"

namespace sim {

void ParseFileName(Registers&) { Abort("INT 21h 29h is not simulated yet"); }
void Execute(Registers&) { Abort("INT 21h 4Bh is not simulated yet"); }

}  // namespace sim
