// The program frame: start-up, the program's own path from the environment, and the end.
#include <cstring>

#include "harness.h"

namespace {

Text Bytes(const std::string& s) { return Text(s.data(), uint16_t(s.size())); }
std::string Str(const Text& t) { return std::string(reinterpret_cast<const char*>(t.Bytes()), LengthOf(t)); }

class FrameTest : public harness::SimTest {};

TEST_F(FrameTest, ProgramPathIsWhatDosRecordedBehindTheEnvironment) {
    struct Case {
        const char* name;
        uint8_t dosMajor, dosMinor;
        std::vector<std::string> environment;
        std::string recorded, path;
    } cases[] = {
        {"DOS 3.0", 3, 0, {"COMSPEC=C:\\COMMAND.COM"}, "A:\\INSTALL.COM", "A:\\INSTALL.COM"},
        {"from a directory", 6, 22, {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"}, "B:\\DISKS\\ONE\\INSTALL.COM", "B:\\DISKS\\ONE\\INSTALL.COM"},
        {"no variables", 5, 0, {}, "A:\\INSTALL.COM", "A:\\INSTALL.COM"},
        {"DOS 2.x records none", 2, 11, {"COMSPEC=A:\\COMMAND.COM"}, "A:\\INSTALL.COM", ""},
        {"a count of 0", 6, 22, {"COMSPEC=C:\\COMMAND.COM"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::FreshSetup();
        sim::NextRun().dosMajor = c.dosMajor;
        sim::NextRun().dosMinor = c.dosMinor;
        sim::NextRun().environment = c.environment;
        sim::NextRun().programPath = c.recorded;
        sim::Reset();
        RunError = 0;
        EXPECT_EQ(Str(ProgramPath()), c.path);
        EXPECT_EQ(RunError, 0);
    }
}

// Variables filling the environment up to `endAt`, where the two zero bytes stand, then a count of
// 1 and the path.
void EnvironmentEndingAt(uint16_t endAt, const std::string& path) {
    uint8_t* environment = sim::Machine().memory + sim::EnvironmentSegment * 16u;
    std::memset(environment, 'x', endAt);
    for (uint16_t at = 40; at + 1 < endAt; at = uint16_t(at + 41)) environment[at] = 0;   // many short variables
    environment[endAt] = environment[endAt + 1] = 0;
    environment[endAt + 2] = 1;
    environment[endAt + 3] = 0;
    std::memcpy(environment + endAt + 4, path.c_str(), path.size() + 1);
}

TEST_F(FrameTest, ProgramPathLooksFor32767BytesAtMost) {
    EnvironmentEndingAt(32765, "C:\\INSTALL.COM");   // the last byte looked at is the 32,767th
    EXPECT_EQ(Str(ProgramPath()), "C:\\INSTALL.COM");
    EnvironmentEndingAt(32766, "C:\\INSTALL.COM");
    EXPECT_EQ(Str(ProgramPath()), "");
    EXPECT_EQ(RunError, 0);
}

TEST_F(FrameTest, ProgramPathOfAProgramWithoutEnvironmentIsEmpty) {
    sim::Machine().memory[sim::PspSegment * 16u + 0x2C] = 0;
    sim::Machine().memory[sim::PspSegment * 16u + 0x2D] = 0;
    std::memcpy(sim::Machine().memory, "\0\0\1\0Z:\\", 8);   // vectors that look like an environment's end
    EXPECT_EQ(Str(ProgramPath()), "");
}

TEST_F(FrameTest, ProgramPathCutsAPathLongerThanItsWorkArea) {
    std::string path = "A:\\" + std::string(1100, 'D');
    EnvironmentEndingAt(100, path);
    EXPECT_EQ(Str(ProgramPath()), path.substr(0, 1024));
}

TEST_F(FrameTest, StartUpShrinksTheBlockAndEveryEndGivesExitCodeZero) {
    for (uint8_t major : {2, 3, 6}) {
        SCOPED_TRACE(int(major));
        harness::FreshSetup();
        sim::NextRun().dosMajor = major;
        harness::Type("\rN");   // accept the default path, then refuse the confirmation
        ASSERT_TRUE(sim::StartProgram());
        EXPECT_TRUE(sim::Machine().ended) << sim::Machine().abort;
        EXPECT_EQ(sim::Machine().exitCode, 0);
        uint16_t toTopOfStack = uint16_t(sim::ProgramSegment - sim::PspSegment + (ProgramEnd() + 15) / 16);
        EXPECT_EQ(sim::Machine().memoryBlockParagraphs, toTopOfStack);
        EXPECT_LT(toTopOfStack, sim::TopOfMemory - sim::PspSegment);
        EXPECT_EQ(sim::Machine().strayWrites, 0u);
    }
}

TEST_F(FrameTest, KeystrokesStuffedBeforeTheEndAreLeftForTheDosPrompt) {
    ASSERT_TRUE(sim::Run([] {
        StuffKeys(Bytes("DIR\r"));
        EndProgram(0);
    }));
    EXPECT_TRUE(sim::Machine().ended);
    EXPECT_EQ(sim::Machine().exitCode, 0);
    EXPECT_EQ(sim::TypeAhead(), (std::vector<uint16_t>{'D', 'I', 'R', '\r'}));
}

}  // namespace
