// setup_run_test.cpp: the setup run on the built INSTALL.COM in a simulated drive: the questions,
// the patched configuration area, the next start, and every way the patch can be refused.
#include <sys/stat.h>

#include <cstring>

#include "harness.h"

namespace {

using harness::Folder;
using harness::Type;

const std::string S = "\xB3";
constexpr size_t AreaInBlock = 23, AreaSize = 130;

size_t AreaAt(const std::string& file) { return harness::BlockAt(file) + AreaInBlock; }
std::string AreaOf(const std::string& file) { return file.substr(AreaAt(file), AreaSize); }
std::string WithArea(std::string file, const std::string& area) { return file.replace(AreaAt(file), AreaSize, area); }
std::string Padded(const std::string& text) { return text + std::string(text.size() < 120 ? 120 - text.size() : 0, ' '); }

// Each answer followed by Enter.
std::string Answers(std::initializer_list<std::string> answers) {
    std::string keys;
    for (const std::string& a : answers) keys += a + "\r";
    return keys;
}

// The first edge case: 'Done.', 'd:\apps', '2', 'n', '', 'data', '800000', '23', '78'.
const std::string DoneAnswers = Answers({"Done.", "d:\\apps", "2", "n", "", "data", "800000", "23", "78"});
const std::string DoneText = "Done." + S + "2" + S + S + "N" + S + "DATA" + S + "800000" + S + S + "23" + S + "78" + S + "D:\\APPS" + S;

const std::string Completed = "Installation Setup Completed!";
const std::string Failed = "Installation Setup Failed!";

// The program sits on A: where DOS found it; the file to patch is the one in C:\DIST, the current
// directory.
class SetupTest : public harness::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        sim::Config().drives['A'].folder = source.path();
        sim::Config().drives['C'].folder = target.path();
        sim::Config().currentDrive = 'C';
        source.Write("INSTALL.COM", program);
    }

    void StartSetup(const std::string& file, const std::string& answers) {
        sim::Config().keys.clear();
        harness::LoadProgramImage(file);
        Type(std::string(20, '\b') + "SETUP\r" + answers);
        // In this process: the fault sweep below runs the whole setup some 1,900 times.
        sim::RunHere([] {
            std::strcpy(sim::Machine().currentDirectory['C' - 'A'], "DIST");
            ProgramEntry(sim::PspSegment);
        });
        EXPECT_TRUE(sim::Machine().ended) << sim::Machine().abort;
    }

    void RunSetup(const std::string& file, const std::string& answers) {
        StartSetup(file, answers);
        EXPECT_EQ(sim::Machine().strayFileWrites, 0u);
        EXPECT_EQ(sim::Machine().strayWrites, 0u);
        for (const sim::FileHandle& f : sim::Machine().files) EXPECT_FALSE(f.open) << "a file left open";
        EXPECT_EQ(source.Read("INSTALL.COM"), program) << "the program's own copy is not the one to patch";
    }

    std::string Patched() const { return target.Read("DIST/INSTALL.COM"); }

    const std::string program = harness::BuiltProgram();
    Folder source, target;
};

TEST_F(SetupTest, TheAnswersGoIntoTheAreaAndTheNextStartOffersTheNewPath) {
    target.Write("DIST/INSTALL.COM", program);
    RunSetup(program, DoneAnswers);

    EXPECT_TRUE(Patched() == WithArea(program, Padded(DoneText) + "1234567890"));
    const std::string dialogue = "\r\nEnter install completion message:\r\n\r\n"
                                 "Enter default prompt: \r\n"
                                 "Number of disks: \r\n"
                                 "Exit in installation directory? <Y/N> \r\n"
                                 "Stuff keyboard buffer with: \r\n"
                                 "If executable archive enter filename: \r\n"
                                 "Disk space needed to install: \r\n"
                                 "Background color: \r\n"
                                 "Hi-lite color: \r\n"
                                 "\r\n" + Completed + "\r\n\r\n";
    std::string printed = sim::Output();
    ASSERT_GE(printed.size(), dialogue.size());
    EXPECT_EQ(printed.substr(printed.size() - dialogue.size()), dialogue);

    sim::Config().keys.clear();
    harness::LoadProgramImage(Patched());
    Type("\x03");
    ASSERT_TRUE(sim::StartProgram());
    EXPECT_EQ(sim::ScreenRow(11).substr(0, 31), " PRESS ENTER to ACCEPT: D:\\APPS");
    EXPECT_EQ(sim::AttributeAt(1, 1), 23);
}

TEST_F(SetupTest, TheKeystrokeQuestionDecidesWhetherExecuteBufferIsAsked) {
    const std::string loadedY = [&] {
        std::string from = "500000" + S + S + "31" + S + "14" + S + "C:\\QX" + S + " ";
        std::string to = "500000" + S + "Y" + S + "31" + S + "14" + S + "C:\\QX" + S;
        std::string file = program;
        return file.replace(file.rfind(from), from.size(), to);
    }();
    struct Case {
        const char* label;
        std::string file, answers, text;
        bool asked;
    } cases[] = {
        {"keystrokes given", program, Answers({"Done.", "d:\\apps", "2", "n", "go", "y", "data", "800000", "23", "78"}),
         "Done." + S + "2" + S + "GO" + S + "N" + S + "DATA" + S + "800000" + S + "Y" + S + "23" + S + "78" + S + "D:\\APPS" + S,
         true},
        {"no keystrokes, loaded Y kept", loadedY, DoneAnswers,
         "Done." + S + "2" + S + S + "N" + S + "DATA" + S + "800000" + S + "Y" + S + "23" + S + "78" + S + "D:\\APPS" + S,
         false},
        {"a refused answer, then no keystrokes: the loaded value kept", program,
         Answers({"Done.", "d:\\apps", "2", "n", "go", "\"y\"", "", "data", "800000", "23", "78"}), DoneText, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sim::Config().keys.clear();
        target.Write("DIST/INSTALL.COM", c.file);
        RunSetup(c.file, c.answers);
        EXPECT_EQ(AreaOf(Patched()).substr(0, 120), Padded(c.text));
        EXPECT_EQ(sim::Output().find("Execute buffer? <Y/N> ") != std::string::npos, c.asked);
        EXPECT_NE(sim::Output().find(Completed), std::string::npos);
    }
}

TEST_F(SetupTest, AFileThatCannotBePatchedIsLeftAsItWasAndTheRunSaysSo) {
    struct Case {
        const char* label;
        std::string file;   // "" for none
        bool readOnly;
        sim::Fault fault;
    } cases[] = {
        {"no INSTALL.COM here", "", false, {}},
        {"read-only", program, true, {}},
        {"open refused", program, false, {0x3D}},
        {"marker not in the last 2000 bytes", program + std::string(2000, 'x'), false, {}},
        {"64 KB or more", std::string(65536 - program.size(), 'x') + program, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Folder drive;
        sim::Config().drives['C'].folder = drive.path();
        sim::Config().keys.clear();
        sim::Config().fault = c.fault;
        drive.Write("DIST/OTHER.TXT", "x");
        if (!c.file.empty()) drive.Write("DIST/INSTALL.COM", c.file);
        if (c.readOnly) chmod((drive.path() + "/DIST/INSTALL.COM").c_str(), 0444);

        RunSetup(program, DoneAnswers);
        if (c.file.empty())
            EXPECT_EQ(drive.List("DIST"), std::vector<std::string>{"OTHER.TXT"});
        else
            EXPECT_TRUE(drive.Read("DIST/INSTALL.COM") == c.file);
        EXPECT_EQ(sim::Output().find(Completed), std::string::npos);
        EXPECT_NE(sim::Output().find(Failed + "\r\n\r\nNothing was written."), std::string::npos);
    }
}

TEST_F(SetupTest, AShortWriteIsNotReportedAsSuccess) {
    target.Write("DIST/INSTALL.COM", program);
    sim::Config().fault = {0x40, sim::FirstFileHandle, 0, 1, sim::ShortTransfer, 1};
    RunSetup(program, DoneAnswers);
    EXPECT_EQ(sim::Output().find(Completed), std::string::npos);
    EXPECT_NE(sim::Output().find(Failed + "\r\n\r\nThe new configuration could not be written completely"), std::string::npos);
}

TEST_F(SetupTest, AnAnswerThatWouldLoadWrongIsAskedAgain) {
    target.Write("DIST/INSTALL.COM", program);
    RunSetup(program, Answers({"Say \"hi\"", "Say hi", "d:\\apps", "2" + S, "2", "n", "", "data", "800000", "23", "78"}));
    std::string text = "Say hi" + S + "2" + S + S + "N" + S + "DATA" + S + "800000" + S + S + "23" + S + "78" + S + "D:\\APPS" + S;
    EXPECT_TRUE(Patched() == WithArea(program, Padded(text) + "1234567890"));
    std::string printed = sim::Output();
    EXPECT_NE(printed.find("Enter install completion message:\r\n\r\nNot stored: "
                           "an answer cannot hold \", \xB3 or a 00h byte. Please answer again.\r\n"
                           "Enter install completion message:\r\n"),
              std::string::npos);
    EXPECT_NE(printed.find("Number of disks: \r\nNot stored: an answer cannot hold \", \xB3 or a 00h byte. Please answer again.\r\n"
                           "Number of disks: \r\n"),
              std::string::npos);
}

// What every end user would be offered, or would have typed for them, must be what the run takes.
TEST_F(SetupTest, APathOrKeystrokesTheRunCannotUseAreAskedAgain) {
    target.Write("DIST/INSTALL.COM", program);
    RunSetup(program, Answers({"Done.", "c:\\a+b", "setup", "c:\\apps\\qx\\sub\\s", "d:\\apps", "2", "n",
                               "ABCDEFGHIJKLMNO", "y", "go", "y", "data", "800000", "23", "78"}));
    std::string text = "Done." + S + "2" + S + "GO" + S + "N" + S + "DATA" + S + "800000" + S + "Y" + S + "23" + S + "78" + S +
                       "D:\\APPS" + S;
    EXPECT_TRUE(Patched() == WithArea(program, Padded(text) + "1234567890"));
    std::string printed = sim::Output();
    for (const char* refusal : {
             "Enter default prompt: \r\nNot stored: Names hold no spaces, control keys or + , ; = [ ] / \" * ? : < > |\r\n"
             "Enter default prompt: \r\n",
             "Enter default prompt: \r\nNot stored: The path begins with a drive letter, a colon and a backslash.\r\n"
             "Enter default prompt: \r\n",
             "Enter default prompt: \r\nNot stored: the path has more keystrokes than the 15 the keyboard holds.\r\n"
             "Enter default prompt: \r\n",
             "Execute buffer? <Y/N> \r\nNot stored: with the Enter asked for, more keystrokes than the 15 it holds.\r\n"
             "Stuff keyboard buffer with: \r\nExecute buffer? <Y/N> \r\nIf executable",
         })
        EXPECT_NE(printed.find(refusal), std::string::npos) << refusal;
}

// Answers of 121 characters in all compose 131; of 120, exactly the 130 of the area.
TEST_F(SetupTest, AnswersTooLongForTheAreaAreAskedAgainAndAFullAreaIsWrittenToItsQuote) {
    target.Write("DIST/INSTALL.COM", program);
    const std::string message(100, 'm');
    RunSetup(program, Answers({message, "d:\\apps", "2", "n", "", std::string(12, 'a'), "", "", ""}) +
                          Answers({message, "d:\\apps", "2", "n", "", std::string(11, 'a'), "", "", ""}));
    std::string text = message + S + "2" + S + S + "N" + S + std::string(11, 'A') + S + S + S + S + S + "D:\\APPS" + S;
    ASSERT_EQ(text.size(), 130u);
    std::string patched = Patched();
    EXPECT_TRUE(patched == WithArea(program, text));
    EXPECT_EQ(patched.substr(AreaAt(patched) + AreaSize, 4), std::string("\"\0\xFF\xFF", 4));
    EXPECT_NE(sim::Output().find("Not stored: the answers hold more than 120 characters. Please answer again.\r\n"
                                 "Enter install completion message:\r\n"),
              std::string::npos);
}

}  // namespace

// Each file call of a setup run failed in turn, one run each, as SQLite's faultsim sweeps its
// allocations: whichever call fails, the run never reports a success it did not have, and a run
// that fails says so and leaves the file as it was (but for a write cut short).
TEST_F(SetupTest, EachFileCallFailedInTurnLeavesNoFalseSuccess) {
    target.Write("DIST/INSTALL.COM", program);
    RunSetup(program, DoneAnswers);
    const std::string patched = Patched();
    ASSERT_FALSE(patched == program);
    const struct {
        const char* label;
        sim::Fault fault;
        bool leavesFileAsItWas;
    } kinds[] = {
        {"open", {0x3D, sim::AnyHandle, 0, 1, 5}, true},
        {"seek", {0x42, sim::FirstFileHandle, 0, 1, 1}, true},
        {"read", {0x3F, sim::FirstFileHandle, 0, 1, 30}, true},
        {"write", {0x40, sim::FirstFileHandle, 0, 1, 5}, true},
        {"short write", {0x40, sim::FirstFileHandle, 0, 1, sim::ShortTransfer, 1}, false},
        {"close", {0x3E, sim::FirstFileHandle, 0, 1, 6}, true},
    };
    for (const auto& kind : kinds) {
        sim::Fault fault = kind.fault;
        fault.countdown = UINT32_MAX;   // counts the calls without failing one
        sim::Config().fault = fault;
        target.Write("DIST/INSTALL.COM", program);
        StartSetup(program, DoneAnswers);
        const uint32_t calls = sim::Machine().faultCalls;
        EXPECT_GT(calls, 0u) << kind.label;
        for (fault.countdown = 0; fault.countdown < calls && !HasFailure(); ++fault.countdown) {
            SCOPED_TRACE(std::string(kind.label) + " call " + std::to_string(fault.countdown + 1));
            sim::Config().fault = fault;
            target.Write("DIST/INSTALL.COM", program);
            StartSetup(program, DoneAnswers);
            EXPECT_EQ(sim::Machine().faultsFired, 1u);
            EXPECT_EQ(sim::Machine().strayFileWrites, 0u);
            if (sim::Output().find(Completed) != std::string::npos) {
                EXPECT_TRUE(Patched() == patched);
                continue;
            }
            EXPECT_NE(sim::Output().find(Failed), std::string::npos);
            if (kind.leavesFileAsItWas) {
                EXPECT_TRUE(Patched() == program);
            }
        }
    }
}
