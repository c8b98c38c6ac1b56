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

const char Mtools[] = "mtools reads the image; is it installed?";

// Why mtools gives no INSTALL.COM from the image, in one line: it lists the root of any FAT image.
std::string NoProgram(const std::string& path) {
    try {
        Output({"mdir", "-b", "-i", path, "::"}, Mtools);
    } catch (const ToolFailed&) {
        return path + ": no FAT floppy image that mtools can read";
    }
    return path + ": a floppy image without INSTALL.COM in its root; the first disk of a release carries it";
}

}  // namespace

ProgramFile LoadProgramOrImage(const std::string& path) {
    if (!IsImage(path)) return LoadProgram(path);
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    std::string inside = path + "::INSTALL.COM";
    std::string bytes;
    try {
        bytes = Output({"mtype", "-i", path, "::INSTALL.COM"}, Mtools);
    } catch (const ToolFailed&) {
        throw Refusal(NoProgram(path));
    }
    return ProgramOf(inside, bytes);
}
