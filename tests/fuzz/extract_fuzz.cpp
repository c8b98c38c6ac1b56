// Fuzz target: QXUNZIP on the simulated PC, its own file an archive made from the fuzzer's bytes,
// with C: current: whatever the bytes, it ends through DOS with one of its exit codes, writes no
// memory outside its segment and no file off drive C:, holds no text at its end, and leaves its
// own file as it was. It runs in this process, not a child: many times faster, and the fuzzer sees
// the extractor's coverage.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "extractor/extractor.h"
#include "fuzz.h"
#include "platform/sim/sim.h"
#include "tools/qxconf/disks/pack.h"

namespace {

namespace fs = std::filesystem;

const std::string Prefix = "MZ" + std::string(64, '\0');

uint32_t Crc(const std::string& bytes) {
    uint32_t crc = 0;
    for (size_t from = 0; from < bytes.size(); from += 0x8000)
        crc = UpdateCrc(crc, reinterpret_cast<const uint8_t*>(bytes.data() + from), uint16_t(std::min<size_t>(0x8000, bytes.size() - from)));
    return crc;
}

// What a deflate stream inflates to, as far as it goes, and whether it is whole.
bool Inflates(const std::string& packed, std::string& plain) {
    static Inflater inflater;
    struct Io {
        const std::string* packed;
        bool fed;
        std::string* plain;
    } io{&packed, false, &plain};
    InflateIo calls{&io,
                    [](void* c, const uint8_t*& bytes) -> uint16_t {
                        auto& s = *static_cast<Io*>(c);
                        if (s.fed || s.packed->size() > 0xFFFF) return 0;
                        s.fed = true;
                        bytes = reinterpret_cast<const uint8_t*>(s.packed->data());
                        return uint16_t(s.packed->size());
                    },
                    [](void* c, const uint8_t* bytes, uint16_t count) {
                        auto& s = *static_cast<Io*>(c);
                        if (s.plain->size() + count > 1000000) return false;
                        s.plain->append(reinterpret_cast<const char*>(bytes), count);
                        return true;
                    }};
    return inflater.Inflate(calls) == Inflated;
}
constexpr uint8_t LastExitCode = SplitPart;

const std::string& Folder(const char* name) {
    static std::string a = fuzz::Folder() + "/a", c = fuzz::Folder() + "/c";
    return name[0] == 'a' ? a : c;
}

// The first byte chooses: odd, the rest as the bytes behind the program, a ZIP or not; even, a
// well-formed ZIP of the entries the rest holds, so that the fuzzer reaches the inflater and the
// file writes. Each entry: a flags byte, its unpacked size (two bytes, low first), the lengths of
// its name (one byte) and of its data (two bytes), the name, the data. A deflate stream that
// inflates whole gets its true size and CRC, so that its file is written to the end.
std::string Archive(const uint8_t* data, size_t size) {
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) return Prefix + rest;
    std::vector<ZipEntry> entries;
    auto byte = [&](size_t at) { return at < rest.size() ? uint8_t(rest[at]) : uint8_t(0); };
    for (size_t at = 0; at + 6 <= rest.size() && entries.size() < 8;) {
        uint8_t flags = byte(at);
        uint32_t unpacked = uint32_t(byte(at + 1) | byte(at + 2) << 8);
        size_t nameLength = byte(at + 3), dataLength = size_t(byte(at + 4) | byte(at + 5) << 8);
        ZipEntry entry;
        entry.name = rest.substr(at + 6, nameLength);
        entry.data = rest.substr(std::min(rest.size(), at + 6 + nameLength), dataLength);
        at += 6 + nameLength + dataLength;
        entry.deflated = flags & 1;
        std::string plain;
        bool whole = entry.deflated && Inflates(entry.data, plain);
        entry.size = whole || !entry.deflated ? uint32_t(whole ? plain.size() : entry.data.size()) : unpacked;
        entry.crc = Crc(whole || !entry.deflated ? (whole ? plain : entry.data) : entry.data);
        entry.isPart = flags & 2;
        entry.partOffset = flags & 4 ? entry.size : 0;
        entry.wholeSize = entry.partOffset + entry.size + (flags & 8 ? 1 : 0);
        entries.push_back(entry);
    }
    return ZipArchive(Prefix, entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 200000) return 0;
    const std::string &a = Folder("a"), &c = Folder("c");
    static const bool made = fs::create_directories(a) | fs::create_directories(c);
    (void)made;
    for (const auto& left : fs::directory_iterator(c)) fs::remove_all(left.path());
    std::string archive = Archive(data, size);
    std::ofstream(a + "/QX.EXE", std::ios::binary | std::ios::trunc) << archive;

    sim::NextRun() = sim::Setup{};
    sim::NextRun().programPath = "A:\\QX.EXE";
    sim::NextRun().drives['A'].folder = a;
    sim::NextRun().drives['C'].folder = c;
    sim::NextRun().currentDrive = 'C';
    sim::NextRun().keys = {' '};
    sim::NextRun().guest.mayWrite = [](const sim::FileWrite& w) { return w.path.rfind("C:\\", 0) == 0; };
    sim::NextRun().guest.programEnd = 0xF000;
    sim::RunHere([] { ProgramEntry(sim::PspSegment); });
    const sim::State& s = sim::Machine();
    REQUIRE(s.ended);
    REQUIRE(s.exitCode <= LastExitCode);
    REQUIRE(s.strayWrites == 0);
    REQUIRE(s.strayFileWrites == 0);
    fuzz::RequireEmptyTextSpace();
    std::ifstream own(a + "/QX.EXE", std::ios::binary);
    std::ostringstream bytes;
    bytes << own.rdbuf();
    REQUIRE(bytes.str() == archive);
    REQUIRE(std::distance(fs::directory_iterator(a), {}) == 1);
    return 0;
}
