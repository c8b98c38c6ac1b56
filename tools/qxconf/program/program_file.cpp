// program_file.cpp: finds the configuration block in an INSTALL.COM the way the program's own setup
// does, reads it with the installer's reader, composes new values into it with the installer's
// composer, and replaces the file.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/qxconf/qxconf.h"

namespace {

const std::string Marker = CONFIG_MARKER_HEAD CONFIG_MARKER_TAIL;
constexpr size_t SearchWindow = MarkerWindow;
constexpr size_t PatchableSize = 65536;

std::string SystemError(const std::string& what, const std::string& path) {
    return path + ": " + what + ": " + std::strerror(errno);
}

// The first whole marker from the window start on, found by the program's own search, so both
// find the same place or none; npos when none.
size_t FindMarker(const std::string& bytes) {
    size_t from = bytes.size() - SearchWindow;
    uint32_t end = MarkerEndIn(reinterpret_cast<const uint8_t*>(bytes.data()) + from, uint32_t(SearchWindow));
    return end == 0 ? std::string::npos : from + end;
}

bool IsTag(const std::string& bytes, size_t at) { return !(bytes[at] == '\xFF' && bytes[at + 1] == '\xFF'); }

// The fixed bytes around the marker and the area: two quoted records and the end word.
bool BlockIsWhole(const std::string& b, size_t markerEnd) {
    size_t markerStart = markerEnd - Marker.size(), area = markerEnd + ConfigMarkerToArea;
    if (markerStart < ConfigRecordHead || area + ConfigAreaSize + 4 > b.size()) return false;
    size_t end = area + ConfigAreaSize;
    return IsTag(b, markerStart - 4) && b[markerStart - 2] == ' ' && b[markerStart - 1] == '"' &&
           b[markerEnd] == '"' && b[markerEnd + 1] == '\0' && IsTag(b, markerEnd + 2) && b[markerEnd + 4] == ' ' &&
           b[area - 1] == '"' && b[end] == '"' && b[end + 1] == '\0' && b[end + 2] == '\xFF' && b[end + 3] == '\xFF';
}

}  // namespace

ProgramFile LoadProgram(const std::string& path) { return ProgramOf(path, ReadWhole(path)); }

ProgramFile ProgramOf(const std::string& path, const std::string& bytes) {
    ProgramFile file{path, bytes, 0};
    if (file.bytes.size() >= PatchableSize)
        throw Refusal(path + ": " + std::to_string(file.bytes.size()) +
                      " bytes; the program's setup patches only files smaller than 65,536 bytes");
    if (file.bytes.size() < SearchWindow)
        throw Refusal(path + ": " + std::to_string(file.bytes.size()) +
                      " bytes; the program's setup searches the last " + std::to_string(SearchWindow) +
                      " bytes, so it cannot be smaller");
    size_t markerEnd = FindMarker(file.bytes);
    if (markerEnd == std::string::npos)
        throw Refusal(path + ": no \"" + Marker + "\" in the last " + std::to_string(SearchWindow) +
                      " bytes; not an INSTALL.COM of this installer");
    if (!BlockIsWhole(file.bytes, markerEnd))
        throw Refusal(path + ": the configuration block behind \"" + Marker + "\" at offset " +
                      std::to_string(markerEnd - Marker.size()) + " is damaged");
    file.area = markerEnd + ConfigMarkerToArea;
    return file;
}

Loaded ReadConfiguration(const ProgramFile& file) {
    size_t blockStart = file.area - ConfigAreaOffset;
    LoadedConfig config = LoadConfig(reinterpret_cast<const uint8_t*>(file.bytes.data()) + blockStart, ConfigBlockSize);
    Loaded loaded{};
    for (uint8_t f = 0; f < FieldCount; ++f)
        loaded.values[f].assign(reinterpret_cast<const char*>(config.fields[Field(f)].Bytes()), LengthOf(config.fields[Field(f)]));
    loaded.screenAttribute = config.screenAttribute;
    loaded.boxAttribute = config.boxAttribute;
    return loaded;
}

void ComposeInto(ProgramFile& file, const Values& values) {
    ConfigFields fields;
    for (uint8_t f = 0; f < FieldCount; ++f) fields[Field(f)] = Text(values[f].data(), uint16_t(values[f].size()));
    Text composed = ComposeConfig(fields);
    file.bytes.replace(file.area, LengthOf(composed), reinterpret_cast<const char*>(composed.Bytes()), LengthOf(composed));
}

void ReplaceFile(const std::string& path, const std::string& bytes) {
    char* resolved = realpath(path.c_str(), nullptr);   // replace a link's target, not the link
    if (!resolved) throw Refusal(SystemError("cannot be resolved", path));
    std::string target = resolved;
    free(resolved);
    struct stat status;
    if (stat(target.c_str(), &status) != 0) throw Refusal(SystemError("cannot be examined", path));
    // The program's own setup cannot open a read-only file either; the flag means "leave it".
    if ((status.st_mode & 0222) == 0) throw Refusal(path + ": read-only; it is left as it is");

    std::string temporary = target + ".qxconf-XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) throw Refusal(SystemError("no new file can be made beside it", path));
    bool written = fchmod(fd, status.st_mode & 07777) == 0;
    for (size_t done = 0; written && done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += size_t(n);
    }
    written = written && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
        std::string error = SystemError("the new file could not be written", path);
        unlink(temporary.c_str());
        throw Refusal(error + " (the file is unchanged)");
    }
    // Makes the rename itself durable.
    std::string folder = target.substr(0, target.rfind('/') + 1);
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}
