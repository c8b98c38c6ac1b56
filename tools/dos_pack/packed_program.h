// packed_program.h: a DOS program file packed behind the unpacking stub, with its configuration
// block where the file's last MarkerWindow bytes begin.
#pragma once
#include <stdexcept>
#include <string>

namespace dos_pack {

struct Refusal : std::runtime_error {
    using runtime_error::runtime_error;
};

// What packing gives, for the build's log and the figures.
struct Packed {
    std::string file;
    size_t image, stub, stream;
};

// `linked`: the linker's MZ file (no relocations, one segment, the configuration block its image's
// last bytes); `stub`: platform/dos/unpack.asm assembled. Refuses what the stub cannot unpack in
// place, and checks its own stream by unpacking it.
Packed PackProgram(const std::string& linked, const std::string& stub);

}  // namespace dos_pack
