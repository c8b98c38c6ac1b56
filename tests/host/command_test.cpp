// Commands: the interpreter from COMSPEC, the tail and FCBs that EXEC receives, and its refusals;
// a program run by DOS itself, and what DOS tells of its end.
#include <sys/mman.h>

#include <fstream>

#include "harness.h"
#include "platform/sim/services.h"

namespace {

std::string Bytes(const uint8_t* bytes, size_t n) { return std::string(reinterpret_cast<const char*>(bytes), n); }
std::string Tail(const sim::CommandRun& run) { return Bytes(run.tail, run.tail[0] + 2u); }
std::string Fcb(const sim::CommandRun& run, int which) { return Bytes(which == 1 ? run.fcb1 : run.fcb2, 12); }

constexpr int16_t AnswerDisagrees = 0x7FFF;

// RunError after each step, carried out of the child process.
int16_t* SharedErrors() {
    static auto* errors = static_cast<int16_t*>(
        mmap(nullptr, 64 * sizeof(int16_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    return errors;
}

class CommandTest : public harness::SimTest {
protected:
    harness::Folder a, c;
    void SetUp() override {
        harness::SimTest::SetUp();
        sim::NextRun().drives['A'] = {a.path()};
        sim::NextRun().drives['C'] = {c.path()};
        c.Write("COMMAND.COM", "stand-in");
        c.Write("QX/KEEP", "");
        a.Write("ONE.TXT", "1");
        harness::Type("\rn");   // the default path, then no at the confirmation: the main routine ends
    }
    // Runs the commands in a program that has started (its PSP recorded, memory given back) and
    // whose main routine has ended; gives RunError after each, or AnswerDisagrees where RunCommand
    // answered other than RunError says.
    std::vector<int16_t> Run(const std::vector<std::string>& commands, const std::function<void()>& before = {}) {
        int16_t* errors = SharedErrors();   // mapped here: a first mapping in the child would be the child's alone
        EXPECT_TRUE(sim::Run([&] {
            try {
                ProgramEntry(sim::PspSegment);
            } catch (const sim::Ended&) {
            }
            if (before) before();
            for (size_t i = 0; i < commands.size(); ++i) {
                bool ran = RunCommand(Text(commands[i].data(), uint16_t(commands[i].size())));
                errors[i] = ran == (RunError == 0) ? RunError : AnswerDisagrees;
            }
        })) << sim::Machine().abort;
        EXPECT_STREQ(sim::Machine().abort, "");
        return std::vector<int16_t>(errors, errors + commands.size());
    }
    const sim::CommandRun& Only() {
        EXPECT_EQ(sim::Machine().commandCount, 1u);
        return sim::Machine().commands[0];
    }
};

TEST_F(CommandTest, CopyCommandTailAndFcbs) {
    EXPECT_EQ(Run({"COPY *.* C:\\QX"}), std::vector<int16_t>{0});
    const sim::CommandRun& run = Only();
    EXPECT_STREQ(run.path, "C:\\COMMAND.COM");
    EXPECT_EQ(Tail(run), "\x12 /C COPY *.* C:\\QX\r");
    EXPECT_EQ(Fcb(run, 1), std::string(1, '\0') + "COPY       ");
    EXPECT_EQ(Fcb(run, 2), std::string(1, '\0') + "???????????");
    EXPECT_EQ(c.Read("QX/ONE.TXT"), "1");
}

TEST_F(CommandTest, DriveChangeTailAndFcbs) {
    EXPECT_EQ(Run({"C:"}), std::vector<int16_t>{0});
    const sim::CommandRun& run = Only();
    EXPECT_EQ(Tail(run), "\x06 /C C:\r");
    EXPECT_EQ(Fcb(run, 1), "\x03           ");
    EXPECT_EQ(Fcb(run, 2), std::string(1, '\0') + "           ");
    EXPECT_EQ(sim::CurrentDirectory(), "C:\\");
}

TEST_F(CommandTest, EmptyTextGivesAnEmptyTailAndBlankFcbs) {
    EXPECT_EQ(Run({""}), std::vector<int16_t>{0});
    const sim::CommandRun& run = Only();
    EXPECT_EQ(Bytes(run.tail, 2), std::string("\0\r", 2));
    EXPECT_EQ(Fcb(run, 1), std::string(1, '\0') + "           ");
    EXPECT_EQ(Fcb(run, 2), std::string(1, '\0') + "           ");
}

TEST_F(CommandTest, OnlyAnUpperCaseComspecEqualsCounts) {
    struct Case { std::vector<std::string> environment; int16_t error; uint32_t runs; } cases[] = {
        {{"PATH=C:\\"}, 101, 0},
        {{}, 101, 0},
        {{"COMSPECX=C:\\COMMAND.COM", "comspec=C:\\COMMAND.COM", "COMSPEC"}, 101, 0},
        {{"COMSPEC="}, 2, 1},                                        // DOS refuses the empty path
        {{"COMSPECX=C:\\X.COM", "COMSPEC=C:\\COMMAND.COM"}, 0, 1},
        {{"COMSPEC=C:\\NONE.COM"}, 2, 1},
    };
    for (const Case& k : cases) {
        sim::NextRun().environment = k.environment;
        EXPECT_EQ(Run({"C:"}, [] { RunError = 5; }), std::vector<int16_t>{k.error}) << k.environment.size();
        EXPECT_EQ(sim::Machine().commandCount, k.runs) << k.environment.size();
    }
}

TEST_F(CommandTest, ExecRefusalsLeaveDosCodes) {
    auto wholeMemory = [] { sim::Machine().memoryBlockParagraphs = sim::TopOfMemory - sim::PspSegment; };
    EXPECT_EQ(Run({"C:"}, wholeMemory), std::vector<int16_t>{8});
    EXPECT_EQ(sim::CurrentDirectory(), "A:\\");

    sim::NextRun().fault = {0x4B, sim::AnyHandle, 0, 0, 11};
    EXPECT_EQ(Run({"C:"}), std::vector<int16_t>{11});
}

TEST_F(CommandTest, TooLongTextsRunNothing) {
    EXPECT_EQ(Run({std::string(123, 'X'), std::string(122, 'X')}), (std::vector<int16_t>{ErrorCommandTooLong, 0}));
    const sim::CommandRun& run = Only();   // the most that fits DOS's 127 bytes
    EXPECT_EQ(run.tail[0], 126);
    EXPECT_EQ(run.tail[127], '\r');
    EXPECT_NE(sim::Output().find("Bad command or file name"), std::string::npos);
}

TEST_F(CommandTest, ComspecMustLeaveRoomForTheTail) {
    // With a 122-byte text the tail takes 128 of the 384 bytes: the path may have 255 and its 00h.
    for (size_t length : {255u, 256u}) {
        sim::NextRun().environment = {"COMSPEC=C:\\" + std::string(length - 3, 'P')};
        bool fits = length == 255;
        EXPECT_EQ(Run({std::string(122, 'X')}), std::vector<int16_t>{int16_t(fits ? 3 : ErrorCommandTooLong)}) << length;
        EXPECT_EQ(sim::Machine().commandCount, fits ? 1u : 0u) << length;   // DOS has no such path
    }
}

TEST_F(CommandTest, InterpreterRunsRegisteredProgramsInTheCurrentDirectory) {
    sim::NextRun().programs["A:\\DATA2.EXE"] = [](const std::string& tail) {
        std::ofstream(sim::HostPath("RAN")) << tail << " in " << sim::CurrentDirectory();
    };
    EXPECT_EQ(Run({"C:", "A:\\DATA2 -y", "A:\\DATA3"}, [] { ChangeDir(Text("C:\\QX")); }),
              (std::vector<int16_t>{0, 0, 0}));   // what fails inside the interpreter is not seen
    EXPECT_EQ(c.Read("QX/RAN"), " -y in C:\\QX");
    EXPECT_NE(sim::Output().find("Bad command or file name"), std::string::npos);
}

// The program gets its tail as given, FCBs from it, and the word DOS tells of its end comes back.
TEST_F(CommandTest, ProgramRunsWithoutTheInterpreter) {
    static uint16_t* ends = static_cast<uint16_t*>(
        mmap(nullptr, 4 * sizeof(uint16_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    sim::NextRun().programs["A:\\DATA.EXE"] = [](const std::string& tail) {
        std::ofstream(sim::HostPath("RAN")) << "[" << tail << "]";
        sim::Machine().childEnd = 0x0104;
    };
    EXPECT_TRUE(sim::Run([] {
        try {
            ProgramEntry(sim::PspSegment);
        } catch (const sim::Ended&) {
        }
        ReleaseInstallerState();   // room for the two texts in the small-limits build
        ends[0] = 0xFFFF;
        ends[1] = RunProgram(Text("A:\\DATA.EXE"), Text(" QX.DAT"), ends[0]) ? uint16_t(RunError) : 0xFFFF;
        ends[2] = 0xFFFF;
        ends[3] = RunProgram(Text("A:\\DATA.EXE"), Text(std::string(127, 'X').c_str()), ends[2]) ? 0xFFFF : uint16_t(RunError);
    })) << sim::Machine().abort;
    EXPECT_STREQ(sim::Machine().abort, "");
    EXPECT_EQ(ends[0], 0x0104);
    EXPECT_EQ(ends[1], 0);
    // Refused: no end is given, and RunError says why.
    EXPECT_EQ((std::vector<uint16_t>{ends[2], ends[3]}), (std::vector<uint16_t>{0xFFFF, ErrorCommandTooLong}));
    const sim::CommandRun& run = Only();
    EXPECT_STREQ(run.path, "A:\\DATA.EXE");
    EXPECT_EQ(Tail(run), "\x07 QX.DAT\r");
    EXPECT_EQ(Fcb(run, 1), std::string(1, '\0') + "QX      DAT");
    EXPECT_EQ(a.Read("RAN"), "[ QX.DAT]");
}

}  // namespace
