// Fuzz target: the setup run typed from arbitrary keys on a copy of the real INSTALL.COM: nothing
// outside the configuration area changes, nothing changes at all unless setup reports success, and
// what it wrote loads back at the next start into the same configuration text.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "fuzz.h"
#include "platform/sim/services.h"

namespace {

constexpr size_t BlockFromEnd = ConfigBlockFromEnd, AreaInBlock = ConfigAreaOffset;
const char Completed[] = "Installation Setup Completed!";
const char OutOfKeys[] = "DOS line input waits for a key, and the test typed no more";

std::string ReadAll(const std::string& path) {
    std::string bytes;
    int fd = open(path.c_str(), O_RDONLY);
    char chunk[4096];
    for (ssize_t n; fd >= 0 && (n = read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, size_t(n));
    if (fd >= 0) close(fd);
    return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    REQUIRE(fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()));
    close(fd);
}

const std::string& Program() {
    static const std::string program = ReadAll(INSTALL_COM_PATH);
    return program;
}

// The configuration text the block in `file` yields at a start, composed again from its fields.
std::string Recomposed(const std::string& file) {
    UseConfig(LoadConfig(reinterpret_cast<const uint8_t*>(file.data() + file.size() - BlockFromEnd), ConfigBlockSize));
    std::string text = fuzz::Str(ComposeConfig(Config));
    for (Text& f : Config.field) ReleaseText(f);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RequireEmptyTextSpace();
    const std::string& program = Program();
    REQUIRE(program.size() > BlockFromEnd);
    const std::string file = fuzz::Folder() + "/INSTALL.COM";
    WriteAll(file, program);

    sim::NextRun() = fuzz::InstallerMachine();
    sim::NextRun().drives['C'].folder = fuzz::Folder();
    sim::NextRun().currentDrive = 'C';
    sim::NextRun().programPath = "C:\\INSTALL.COM";
    std::vector<uint16_t>& keys = sim::NextRun().keys;
    keys.assign(20, '\b');   // the default path stands typed at the prompt
    for (char c : std::string("SETUP\r")) keys.push_back(uint8_t(c));
    for (size_t i = 0; i < size && i < 4000; ++i) keys.push_back(uint16_t(data[i] == '\r' ? 0x1C0D : data[i]));

    // In this process rather than a child, so that the fuzzer sees the coverage of the program.
    sim::RunHere([] { ProgramEntry(sim::PspSegment); });
    fuzz::RequireEmptyTextSpace();
    const sim::State& s = sim::Machine();
    if (!s.ended) {
        if (std::strcmp(s.abort, OutOfKeys) != 0) std::fprintf(stderr, "the run stopped: %s\n", s.abort);
        REQUIRE(std::strcmp(s.abort, OutOfKeys) == 0);
    }
    REQUIRE(s.strayWrites == 0);
    REQUIRE(s.strayFileWrites == 0);
    for (const sim::FileHandle& f : s.files) REQUIRE(!f.open);

    const std::string after = ReadAll(file);
    size_t area = program.size() - BlockFromEnd + AreaInBlock;
    REQUIRE(after.size() == program.size());
    REQUIRE(after.compare(0, area, program, 0, area) == 0);
    REQUIRE(after.compare(area + ConfigAreaSize, std::string::npos, program, area + ConfigAreaSize) == 0);
    if (sim::Output().find(Completed) == std::string::npos) {
        REQUIRE(after == program);
        return 0;
    }
    std::string text = Recomposed(after);
    REQUIRE(text.size() <= ConfigAreaSize);
    REQUIRE(after.compare(area, text.size(), text) == 0);
    return 0;
}
