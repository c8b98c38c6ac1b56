// Fuzz target: FindMarker over arbitrary files, search texts and windows, with WritePatch of one byte
// behind a find: the file is never changed by the search, a find is a real occurrence inside the
// window, the write lands six bytes behind it, and ClosePatch leaves no file open.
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

    bool terminated = !in.ConsumeBool() || in.ConsumeBool();   // mostly a proper DOS name
    // Filler in front makes the file as long as the window, or too long for 16-bit positions.
    int length = in.ConsumeIntegralInRange<int>(0, 7);
    size_t filler = length == 0 ? 65536 : length < 4 ? 0 : MarkerWindow;
    bool usualWindow = in.ConsumeBool();
    uint16_t windowPick = in.ConsumeIntegral<uint16_t>();
    bool planted = in.ConsumeBool();   // the search text put into the file, to have finds to check
    uint16_t plantPick = in.ConsumeIntegral<uint16_t>();
    std::string search = in.ConsumeBool() ? Marker : in.ConsumeRandomLengthString(40);
    std::string file = in.ConsumeRemainingBytesAsString();
    if (planted) file.insert(plantPick % (file.size() + 1), search);
    file.insert(0, filler > file.size() ? filler - file.size() : 0, '.');
    uint16_t window = usualWindow ? MarkerWindow : uint16_t(windowPick % (file.size() + 2));
    PutFile(file);
    // The area setup may rewrite: the 130 bytes six behind the first whole marker in the window.
    size_t from = file.size() >= window ? file.size() - window : std::string::npos;
    size_t first = from == std::string::npos ? std::string::npos : file.find(search, from);
    if (first != std::string::npos && search == Marker && window == MarkerWindow)
        sim::NextRun().guest.mayWrite = sim::WritesWithin(uint32_t(first + Marker.size() + 6), ConfigAreaSize);

    std::string name = terminated ? std::string("INSTALL.COM\0", 12) : "INSTALL.COM";
    int16_t result = FindMarker(fuzz::Bytes(name), fuzz::Bytes(search), window);
    REQUIRE(result == 0 || result == -1);
    REQUIRE(FileBytes() == file);

    bool findable = terminated && search.size() >= 2 && file.size() < 65536 && first != std::string::npos;
    if (!findable) REQUIRE(result == -1);
    // With no earlier byte in the window that could begin a partial match, the first occurrence is
    // the one found (a broken partial match may hide a later one).
    bool clear = findable && file.find(search[0], from) == first;
    if (clear && first + search.size() + 6 < file.size()) REQUIRE(result == 0);

    if (result == 0) {
        WritePatch(fuzz::Bytes("\x7F"));
        std::string after = FileBytes();
        REQUIRE(after.size() == file.size());
        size_t changed = 0, at = 0;
        for (size_t i = 0; i < file.size(); ++i)
            if (after[i] != file[i]) ++changed, at = i;
        REQUIRE(changed <= 1);
        if (changed == 1) {   // none when the byte there was 7Fh already
            REQUIRE(at >= search.size() + 6);
            size_t match = at - 6 - search.size();
            REQUIRE(file.compare(match, search.size(), search) == 0);
            REQUIRE(match >= from);
            if (clear) REQUIRE(match == first);
            if (clear && search == Marker && window == MarkerWindow) REQUIRE(sim::Machine().strayFileWrites == 0);
        }
    }
    ClosePatch();
    REQUIRE(!AnyHandleOpen());
    REQUIRE(sim::Machine().strayWrites == 0);
    RunError = 0;
    return 0;
}
