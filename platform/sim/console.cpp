// console.cpp: the simulated DOS console: direct console input, buffered line input, standard output.
#include "platform/sim/services.h"

namespace sim {

bool NextKey(uint16_t&, bool) { Abort("the keyboard is not simulated yet"); }
void DirectConsole(Registers&) { Abort("INT 21h 06h is not simulated yet"); }
void BufferedInput(Registers&) { Abort("INT 21h 0Ah is not simulated yet"); }
void WriteHandle(Registers&) { Abort("INT 21h 40h is not simulated yet"); }

}  // namespace sim
