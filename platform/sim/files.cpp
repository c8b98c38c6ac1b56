// files.cpp: the simulated DOS's file handles on the drives' host folders.
#include "platform/sim/services.h"

namespace sim {

void OpenFile(Registers&) { Abort("INT 21h 3Dh is not simulated yet"); }
void CloseFile(Registers&) { Abort("INT 21h 3Eh is not simulated yet"); }
void ReadFile(Registers&) { Abort("INT 21h 3Fh is not simulated yet"); }
void WriteFile(Registers&) { Abort("INT 21h 40h on files is not simulated yet"); }
void SeekFile(Registers&) { Abort("INT 21h 42h is not simulated yet"); }

}  // namespace sim
