// video.cpp: the simulated video BIOS (INT 10h) and the CGA status port.
#include "platform/sim/services.h"

namespace sim {

void VideoService(Registers& r) { Abort("INT 10h function " + std::to_string(r.ax >> 8) + " is not simulated yet"); }

uint8_t PortRead(uint16_t port) { Abort("port " + std::to_string(port) + " is not simulated yet"); }

}  // namespace sim
