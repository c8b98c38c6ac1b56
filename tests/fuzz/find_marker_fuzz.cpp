// Fuzz target: FindMarker over arbitrary files, with the marker and pieces of it planted, and
// WritePatch of one byte behind a find: the file is never changed by the search, a find is a real
// marker inside the window, the write lands six bytes behind it and is read back, and ClosePatch
// leaves no file open.
#include <fcntl.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz.h"
#include "platform/sim/services.h"

namespace {

const std::string Marker = std::string("Patch") + "Location";

std::string FileBytes() {
    std::string bytes;
    int fd = open((fuzz::Folder() + "/INSTALL.COM").c_str(), O_RDONLY);
    char chunk[4096];
    for (ssize_t n; fd >= 0 && (n = read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, size_t(n));
    if (fd >= 0) close(fd);
    return bytes;
}

void PutFile(const std::string& bytes) {
    int fd = open((fuzz::Folder() + "/INSTALL.COM").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    REQUIRE(fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()));
    close(fd);
}

bool AnyHandleOpen() {
    for (const sim::FileHandle& f : sim::Machine().files)
        if (f.open) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RequireEmptyTextSpace();
    FuzzedDataProvider in(data, size);
    sim::NextRun() = fuzz::InstallerMachine();
    sim::NextRun().drives['C'].folder = fuzz::Folder();
    sim::NextRun().currentDrive = 'C';
    sim::Reset();

    // Filler in front makes the file as long as the window, or too long for 16-bit positions.
    int length = in.ConsumeIntegralInRange<int>(0, 7);
    size_t filler = length == 0 ? 65536 : length < 4 ? 0 : MarkerWindow;
    bool planted = in.ConsumeBool();   // the marker put into the file, to have finds to check
    uint16_t plantPick = in.ConsumeIntegral<uint16_t>();
    // A first piece of the marker in front of it, a partial match for the search to break off.
    std::string piece = Marker.substr(0, in.ConsumeIntegralInRange<size_t>(0, Marker.size() - 1));
    std::string file = in.ConsumeRemainingBytesAsString();
    if (planted) file.insert(plantPick % (file.size() + 1), piece + Marker);
    file.insert(0, filler > file.size() ? filler - file.size() : 0, '.');
    PutFile(file);
    // The area setup may rewrite: the 130 bytes six behind the first whole marker in the window.
    size_t from = file.size() >= MarkerWindow ? file.size() - MarkerWindow : std::string::npos;
    size_t first = from == std::string::npos ? std::string::npos : file.find(Marker, from);
    if (first != std::string::npos)
        sim::NextRun().guest.mayWrite = sim::WritesWithin(uint32_t(first + Marker.size() + 6), ConfigAreaSize);

    bool found = FindMarker(fuzz::Bytes("INSTALL.COM"));
    REQUIRE(FileBytes() == file);

    bool findable = file.size() < 65536 && first != std::string::npos;
    if (!findable) REQUIRE(!found);
    // With no earlier byte in the window that could begin a partial match, the first occurrence is
    // the one found (a broken partial match may hide a later one).
    bool clear = findable && file.find(Marker[0], from) == first;
    if (clear && first + Marker.size() + 6 < file.size()) REQUIRE(found);

    if (found) {
        bool kept = WritePatch(fuzz::Bytes("\x7F"));
        std::string after = FileBytes();
        REQUIRE(after.size() == file.size());
        size_t changed = 0, at = 0;
        for (size_t i = 0; i < file.size(); ++i)
            if (after[i] != file[i]) ++changed, at = i;
        REQUIRE(changed <= 1);
        if (changed == 1) {   // none when the byte there was 7Fh already
            REQUIRE(kept);
            REQUIRE(at >= Marker.size() + 6);
            size_t match = at - 6 - Marker.size();
            REQUIRE(file.compare(match, Marker.size(), Marker) == 0);
            REQUIRE(match >= from);
            if (clear) REQUIRE(match == first);
            if (clear) REQUIRE(sim::Machine().strayFileWrites == 0);
        }
    }
    ClosePatch();
    REQUIRE(!AnyHandleOpen());
    REQUIRE(sim::Machine().strayWrites == 0);
    return 0;
}
