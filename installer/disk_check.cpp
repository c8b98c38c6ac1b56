// disk_check.cpp: what tells the disk of one step of an archive installation from another before
// it is brought over: the archive the command will run, and whether its program file is whole.
#include "installer/installer.h"
#include "rules/archive_name.h"

namespace {

constexpr uint8_t AnyFile = HiddenFile | SystemFile;

bool IsFile(const Text& path) {
    DirectoryEntry entry;
    return FindFirst(path, AnyFile, entry);
}

// The program the command line names: what stands before its first blank.
Text ProgramOf(const Text& command) {
    uint16_t end = 0;
    while (end < LengthOf(command) && command[end] != ' ' && command[end] != '\t') ++end;
    return LeftOf(command, end);
}

// A program DOS loads by its header (MZ, or ZM) is whole when the file holds the image the
// header gives: bytes 2 to 5, those of the last 512-byte page (0 for a full one) and the pages.
bool ImageFits(const uint8_t* header, uint32_t fileSize) {
    if (!((header[0] == 'M' && header[1] == 'Z') || (header[0] == 'Z' && header[1] == 'M'))) return true;
    uint16_t lastPage = uint16_t(header[2] | uint16_t(header[3]) << 8), pages = uint16_t(header[4] | uint16_t(header[5]) << 8);
    uint32_t image = uint32_t(pages) * 512 - (lastPage ? 512 - (lastPage & 511) : 0);
    return pages == 0 || image <= fileSize;
}

bool HasExtension(const Text& path) {
    for (uint16_t i = LengthOf(path); i-- > 0;) {
        if (path[i] == '.') return true;
        if (path[i] == '\\' || path[i] == ':') return false;
    }
    return false;
}

}  // namespace

Text ArchiveProgram(const Text& command) {
    Text program = ProgramOf(command);
    if (HasExtension(program)) return IsFile(program) ? program : Text();
    for (const char* extension : ProgramExtensions) {
        Text file = Concat(program, extension);
        if (IsFile(file)) return file;
    }
    return Text();
}

Text ArgumentsOf(const Text& command) {
    uint16_t programLength = LengthOf(ProgramOf(command));
    return MidOf(command, uint16_t(programLength + 1), uint16_t(LengthOf(command) - programLength));
}

bool ProgramIsWhole(const Text& path) {
    constexpr uint16_t HeaderBytes = 6;
    uint8_t header[HeaderBytes] = {};
    Text name = Concat(path, CharOf(0));
    uint16_t handle, read;
    // What DOS cannot open it will not start either, and says so itself.
    if (!OpenFile(reinterpret_cast<const char*>(name.Bytes()), ReadAccess, handle)) return true;
    uint32_t size;
    bool whole = ReadFile(handle, header, HeaderBytes, read) && FileSize(handle, size) && ImageFits(header, size);
    CloseFile(handle);
    return whole;
}
