// image_program.cpp: the INSTALL.COM on a floppy image, read with mtools, for show and check.
#include <fstream>

#include "tools/qxconf/qxconf.h"

namespace {

// A FAT boot sector ends in 55h AAh; no INSTALL.COM is as large as the smallest floppy.
bool IsImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char sector[512];
    return in.read(sector, sizeof sector) && sector[510] == '\x55' && sector[511] == '\xAA' && in.seekg(0, std::ios::end) &&
           in.tellg() >= 65536;
}

}  // namespace

ProgramFile LoadProgramOrImage(const std::string& path) {
    if (!IsImage(path)) return LoadProgram(path);
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    std::string inside = path + "::INSTALL.COM";
    std::string bytes;
    try {
        bytes = Output({"mtype", "-i", path, "::INSTALL.COM"}, "mtools reads the image; is it installed?");
    } catch (const Refusal&) {
        throw Refusal(path + ": a floppy image without a readable INSTALL.COM in its root");
    }
    return ProgramOf(inside, bytes);
}
