// disks.cpp: the simulated DOS's drives: free space, directories, critical errors.
#include "platform/sim/services.h"

namespace sim {

void FreeSpace(Registers&) { Abort("INT 21h 36h is not simulated yet"); }
void MakeDirectory(Registers&) { Abort("INT 21h 39h is not simulated yet"); }
void ChangeDirectory(Registers&) { Abort("INT 21h 3Bh is not simulated yet"); }
uint8_t RaiseCriticalError(uint8_t, uint8_t) { Abort("critical errors are not simulated yet"); }

}  // namespace sim
