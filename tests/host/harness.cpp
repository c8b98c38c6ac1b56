// harness.cpp: the shared host-test helpers.
#include "harness.h"

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "tests/installer_guest.h"

namespace harness {

namespace fs = std::filesystem;

Folder::Folder() {
    char pattern[] = "/tmp/qxtest-XXXXXX";
    path_ = mkdtemp(pattern);
}

Folder::~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void Folder::Write(const std::string& name, const std::string& bytes) const {
    fs::path p = fs::path(path_) / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string Folder::Read(const std::string& name) const { return ReadFile((fs::path(path_) / name).string()); }

bool Folder::Exists(const std::string& name) const { return fs::exists(fs::path(path_) / name); }

std::vector<std::string> Folder::List(const std::string& directory) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(path_) / directory)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        files[std::filesystem::relative(entry.path(), folder).string()] = entry.is_regular_file() ? ReadFile(entry.path()) : "/";
    return files;
}

std::string BuiltProgram() { return ReadFile(INSTALL_COM_PATH); }

static std::string deliveredBlock;

size_t BlockAt(const std::string& programFile) {
    size_t from = programFile.size() > MarkerWindow ? programFile.size() - MarkerWindow : 0;
    uint32_t end = MarkerEndIn(reinterpret_cast<const uint8_t*>(programFile.data()) + from, uint32_t(programFile.size() - from));
    size_t marker = end == 0 ? 0 : from + end - ConfigMarkerLength;
    return end == 0 || marker < ConfigRecordHead ? std::string::npos : marker - ConfigRecordHead;
}

void LoadProgramImage(const std::string& programFile) {
    if (deliveredBlock.empty()) deliveredBlock.assign(reinterpret_cast<char*>(ConfigBlock), sizeof ConfigBlock);
    size_t at = BlockAt(programFile);
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(programFile.size() - at, sizeof ConfigBlock);
    std::memcpy(ConfigBlock, programFile.data() + at, sizeof ConfigBlock);
}

void LoadDeliveredImage() {
    if (!deliveredBlock.empty()) std::memcpy(ConfigBlock, deliveredBlock.data(), sizeof ConfigBlock);
}

std::string ConfiguredImage(const std::vector<std::string>& fields) {
    EXPECT_EQ(fields.size(), size_t(FieldCount));
    LoadDeliveredImage();
    std::string block(reinterpret_cast<const char*>(ConfigBlock), sizeof ConfigBlock);
    for (uint8_t f = 0; f < FieldCount && f < fields.size(); ++f)
        Config[Field(f)] = Text(fields[f].data(), uint16_t(fields[f].size()));
    Text composed = ComposeConfig(Config);
    EXPECT_LE(LengthOf(composed), ConfigAreaSize) << "the fields do not fit the area";
    block.replace(ConfigAreaOffset, std::min<size_t>(LengthOf(composed), ConfigAreaSize),
                  reinterpret_cast<const char*>(composed.Bytes()), std::min<size_t>(LengthOf(composed), ConfigAreaSize));
    ReleaseText(composed);
    for (Text& field : Config.field) ReleaseText(field);
    return block;
}

void FreshSetup() {
    sim::NextRun() = sim::Setup{};
    sim::NextRun().guest = installer_guest::Installer();
    LoadDeliveredImage();
}

uint16_t Key(uint8_t character, uint8_t scan) { return uint16_t(scan << 8 | character); }

void WorkOnDriveC(const Folder& folder, sim::Guest::Rule mayWrite) {
    sim::NextRun().drives['C'].folder = folder.path();
    sim::NextRun().currentDrive = 'C';
    sim::NextRun().guest.mayWrite = std::move(mayWrite);
    sim::Reset();
}

void Type(const std::string& keys) {
    for (unsigned char c : keys) sim::NextRun().keys.push_back(Key(c, c == '\r' ? 0x1C : 0));
}

void SimTest::SetUp() {
    FreshSetup();
    sim::Reset();
    RunError = 0;
    // The program's own globals outlive a test in this process; a run starts without them.
    if (sim::NextRun().guest.releaseState) sim::NextRun().guest.releaseState();
    ASSERT_EQ(TextSpaceFree(), TextSpaceSize()) << "a text is still held from an earlier test";
    straysBefore_ = sim::StrayWritesSoFar();
}

// Every run of the test counts, not only the last.
void SimTest::TearDown() {
    EXPECT_EQ(sim::StrayWritesSoFar() - straysBefore_, 0u)
        << "a write outside the program's areas or a file write it may not make; the last run's first at "
        << std::hex << sim::Machine().firstStray;
}

}  // namespace harness
