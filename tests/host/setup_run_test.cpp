// setup_run_test.cpp: the setup run on the built INSTALL.COM in a simulated drive: the questions,
// the patched configuration area, the next start, and every way the patch can be refused.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "harness.h"
#include "tests/answer_cases.h"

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
const std::string Canceled = "Installation Setup Canceled!";

// Every file of a drive's folder by its path, to see what a run changed.
using Files = std::map<std::string, std::string>;
Files FilesOf(const Folder& drive) {
    Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(drive.path()))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), drive.path()).string()] = drive.Read(
                std::filesystem::relative(entry.path(), drive.path()).string());
    return files;
}

// The program started as A:\INSTALL.COM, where DOS found it, from the current directory C:\DIST,
// which holds an older INSTALL.COM of another configuration: the one file setup may rewrite is the
// program's own.
class SetupTest : public harness::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        sim::NextRun().drives['A'].folder = source.path();
        sim::NextRun().drives['C'].folder = target.path();
        sim::NextRun().currentDrive = 'C';
        source.Write("INSTALL.COM", program);
        target.Write("DIST/INSTALL.COM", older);
    }

    void StartSetup(const std::string& file, const std::string& answers) {
        sim::NextRun().keys.clear();
        harness::LoadProgramImage(file);
        Type(std::string(20, '\b') + "SETUP\r" + answers);
        // In this process, not a child: the fault sweep below runs the whole setup once for each file call it makes.
        sim::RunHere([] {
            std::strcpy(sim::Machine().currentDirectory['C' - 'A'], "DIST");
            ProgramEntry(sim::PspSegment);
        });
        EXPECT_TRUE(sim::Machine().ended) << sim::Machine().abort;
    }

    // Runs setup with the program's own file `own` (on A: unless a case put it elsewhere) and
    // checks that no file but it changed, on any drive.
    void RunSetup(const std::string& own, const std::string& answers, const std::string& ownPath = "INSTALL.COM",
                  const Folder* ownDrive = nullptr) {
        const Folder& drive = ownDrive ? *ownDrive : source;
        drive.Write(ownPath, own);
        Files a = FilesOf(source), c = FilesOf(target);
        StartSetup(own, answers);
        EXPECT_EQ(sim::Machine().strayFileWrites, 0u);
        EXPECT_EQ(sim::Machine().strayWrites, 0u);
        for (const sim::FileHandle& f : sim::Machine().files) EXPECT_FALSE(f.open) << "a file left open";
        (&drive == &source ? a : c).erase(ownPath);
        Files aAfter = FilesOf(source), cAfter = FilesOf(target);
        (&drive == &source ? aAfter : cAfter).erase(ownPath);
        EXPECT_TRUE(aAfter == a) << "a file on A: changed besides the program's own";
        EXPECT_TRUE(cAfter == c) << "a file on C: changed besides the program's own";
    }

    std::string Patched() const { return source.Read("INSTALL.COM"); }

    const std::string program = harness::BuiltProgram();
    const std::string older = WithArea(program, Padded("Old." + S + "1" + S + S + "Y" + S + "OLD.EXE" + S + "1" + S + S + "31" + S +
                                                       "14" + S + "C:\\OLD" + S) + "1234567890");
    Folder source, target;
};

TEST_F(SetupTest, TheAnswersGoIntoTheAreaAndTheNextStartOffersTheNewPath) {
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

    sim::NextRun().keys.clear();
    harness::LoadProgramImage(Patched());
    Type("\x03");
    ASSERT_TRUE(sim::StartProgram());
    EXPECT_EQ(sim::ScreenRow(11).substr(0, 31), " PRESS ENTER to ACCEPT: D:\\APPS");
    EXPECT_EQ(sim::AttributeAt(1, 1), 23);
}

// Whichever INSTALL.COM the current directory holds, the file patched is the one DOS started;
// only DOS 2, which records no path, leaves the current directory's INSTALL.COM to patch.
TEST_F(SetupTest, TheProgramPatchesItsOwnFileWhereverItWasStartedFrom) {
    struct Case {
        const char* label;
        std::string programPath;   // as DOS records it
        uint8_t dosMajor;
        bool onDriveC;             // the own file's drive: C: (else A:)
        std::string ownPath;
    } cases[] = {
        {"A:INSTALL started from a folder holding another INSTALL.COM", "A:\\INSTALL.COM", 6, false, "INSTALL.COM"},
        {"a renamed copy beside an older INSTALL.COM", "C:\\DIST\\NEWSETUP.COM", 6, true, "DIST/NEWSETUP.COM"},
        {"started by a path in lower case", "a:\\install.com", 6, false, "INSTALL.COM"},
        {"DOS 2: the current directory's INSTALL.COM", "A:\\INSTALL.COM", 2, true, "DIST/INSTALL.COM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sim::NextRun().programPath = c.programPath;
        sim::NextRun().dosMajor = c.dosMajor;
        source.Write("INSTALL.COM", program);
        target.Write("DIST/INSTALL.COM", older);
        const Folder& drive = c.onDriveC ? target : source;
        const std::string own = c.ownPath == "DIST/INSTALL.COM" ? older : program;
        RunSetup(own, DoneAnswers, c.ownPath, &drive);
        EXPECT_TRUE(drive.Read(c.ownPath) == WithArea(own, Padded(DoneText) + "1234567890"));
        EXPECT_NE(sim::Output().find(Completed), std::string::npos);
    }
}

// DOS 2 records no path: started as A:INSTALL from C:\\DIST, the program finds another product's
// INSTALL.COM in the current directory and must leave it, and its own, as they were.
TEST_F(SetupTest, UnderDos2AnotherProgramsInstallComInTheCurrentDirectoryIsNotRewritten) {
    struct Case {
        const char* label;
        std::string inDist;
    } cases[] = {
        {"another configuration of the same program", older},
        {"the same fields, other bytes behind them", WithArea(program, AreaOf(program).substr(0, 120) + "0987654321")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sim::NextRun().dosMajor = 2;
        sim::NextRun().dosMinor = 11;
        target.Write("DIST/INSTALL.COM", c.inDist);
        source.Write("INSTALL.COM", program);
        Files a = FilesOf(source), dist = FilesOf(target);
        StartSetup(program, DoneAnswers);
        EXPECT_EQ(sim::Machine().strayFileWrites, 0u);
        EXPECT_TRUE(FilesOf(source) == a) << "A: changed";
        EXPECT_TRUE(FilesOf(target) == dist) << "C: changed";
        EXPECT_EQ(sim::Output().find(Completed), std::string::npos);
        EXPECT_NE(sim::Output().find(Failed + "\r\n\r\nNothing was written to INSTALL.COM, which is not this program:\r\n"
                                              "under DOS 2, start setup in the directory that holds its INSTALL.COM.\r\n"),
                  std::string::npos)
            << sim::Output();
    }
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
        sim::NextRun().keys.clear();
        RunSetup(c.file, c.answers);
        EXPECT_EQ(AreaOf(Patched()).substr(0, 120), Padded(c.text));
        EXPECT_EQ(sim::Output().find("Execute buffer? <Y/N> ") != std::string::npos, c.asked);
        EXPECT_NE(sim::Output().find(Completed), std::string::npos);
    }
}

TEST_F(SetupTest, AFileThatCannotBePatchedIsLeftAsItWasAndTheRunSaysSo) {
    const std::string notFound = Failed + "\r\n\r\nNothing was written to A:\\INSTALL.COM. It must be writable";
    const std::string notKept = Failed + "\r\n\r\nThe new configuration did not arrive whole in A:\\INSTALL.COM.\r\n"
                                         "Is the disk write-protected?";
    struct Case {
        const char* label;
        std::string file;   // "" for none
        bool readOnly, writeProtected;
        sim::Fault fault;
        std::string says;
    } cases[] = {
        {"the program's file is gone", "", false, false, {}, notFound},
        {"read-only", program, true, false, {}, notFound},
        {"open refused", program, false, false, {0x3D}, notFound},
        {"marker not in the last 2000 bytes", program + std::string(2000, 'x'), false, false, {}, notFound},
        {"64 KB or more", std::string(65536 - program.size(), 'x') + program, false, false, {}, notFound},
        {"a write-protected disk that takes the write and keeps nothing", program, false, true, {}, notKept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Folder drive;
        sim::NextRun().drives['A'].folder = drive.path();
        sim::NextRun().drives['A'].keepsWrites = !c.writeProtected;
        sim::NextRun().keys.clear();
        sim::NextRun().fault = c.fault;
        drive.Write("OTHER.TXT", "x");
        if (!c.file.empty()) drive.Write("INSTALL.COM", c.file);
        if (c.readOnly) chmod((drive.path() + "/INSTALL.COM").c_str(), 0444);

        StartSetup(program, DoneAnswers);
        EXPECT_EQ(sim::Machine().strayFileWrites, 0u);
        if (c.file.empty())
            EXPECT_EQ(drive.List(), std::vector<std::string>{"OTHER.TXT"});
        else
            EXPECT_TRUE(drive.Read("INSTALL.COM") == c.file);
        EXPECT_TRUE(target.Read("DIST/INSTALL.COM") == older);
        EXPECT_EQ(sim::Output().find(Completed), std::string::npos);
        EXPECT_NE(sim::Output().find(c.says), std::string::npos) << sim::Output();
    }
}

TEST_F(SetupTest, AShortWriteIsNotReportedAsSuccess) {
    sim::NextRun().fault = {0x40, sim::FirstFileHandle, 0, 1, sim::ShortTransfer, 1};
    RunSetup(program, DoneAnswers);
    EXPECT_EQ(sim::Output().find(Completed), std::string::npos);
    EXPECT_NE(sim::Output().find(Failed + "\r\n\r\nThe new configuration did not arrive whole in A:\\INSTALL.COM."),
              std::string::npos);
}

TEST_F(SetupTest, AnAnswerThatWouldLoadWrongIsAskedAgain) {
    RunSetup(program, Answers({"Say \"hi\"", "Say\thi", "Say \x01hi", "Say \x7Fhi", "Say hi", "d:\\apps", "2" + S, "2", "n", "",
                               "data", "800000", "23", "78"}));
    std::string text = "Say hi" + S + "2" + S + S + "N" + S + "DATA" + S + "800000" + S + S + "23" + S + "78" + S + "D:\\APPS" + S;
    EXPECT_TRUE(Patched() == WithArea(program, Padded(text) + "1234567890"));
    std::string printed = sim::Output();
    const std::string again = "\r\nNot stored: an answer cannot hold \", \xB3 or a control key. Please answer again.\r\n";
    std::string messageAskedFiveTimes;
    for (int i = 0; i < 4; ++i) messageAskedFiveTimes += "Enter install completion message:\r\n" + again;
    messageAskedFiveTimes += "Enter install completion message:\r\n\r\nEnter default prompt";
    EXPECT_NE(printed.find(messageAskedFiveTimes), std::string::npos) << printed;
    EXPECT_NE(printed.find("Number of disks: " + again + "Number of disks: \r\n"), std::string::npos);
}

// The bytes the area carries are stored as typed, the code page's characters among them, and the
// others asked again (values_test runs qxconf over the same table).
TEST_F(SetupTest, AnswersAreStoredByTheBytesTheAreaCarries) {
    const std::map<Field, size_t> answerOf = {{CompletionMessage, 0}, {DefaultPath, 1}};
    for (const answer_cases::StoredCase& c : answer_cases::StoredAnswers()) {
        SCOPED_TRACE(std::string(FieldNames[c.field]) + "=" + c.value);
        std::vector<std::string> answers = {"Done.", "D:\\APPS", "2", "n", "", "data", "800000", "23", "78"};
        std::vector<std::string> stored = answers;
        size_t at = answerOf.at(c.field);
        if (c.stored) stored[at] = c.value;
        answers[at] = c.value + (c.stored ? "" : "\r" + answers[at]);
        std::string keys;
        for (const std::string& a : answers) keys += a + "\r";
        RunSetup(program, keys);
        std::string text = stored[0] + S + "2" + S + S + "N" + S + "DATA" + S + "800000" + S + S + "23" + S + "78" + S + stored[1] + S;
        EXPECT_TRUE(Patched() == WithArea(program, Padded(text) + "1234567890")) << AreaOf(Patched());
        EXPECT_EQ(sim::Output().find("Not stored") != std::string::npos, !c.stored) << sim::Output();
        EXPECT_NE(sim::Output().find(Completed), std::string::npos);
    }
}

// The numbers the run would misread are asked again with the shared rule's reason (values_test runs
// qxconf over the same table); the answer given then is the one stored.
TEST_F(SetupTest, NumbersAndColoursTheRunWouldMisreadAreAskedAgain) {
    struct Question {
        Field field;
        size_t answer;   // of the answers below
        const char* prompt;
    } questions[] = {
        {DiskCount, 2, "Number of disks: "},
        {SpaceNeeded, 6, "Disk space needed to install: "},
        {ScreenColor, 7, "Background color: "},
        {HiliteColor, 8, "Hi-lite color: "},
    };
    for (const answer_cases::Case& c : answer_cases::All()) {
        SCOPED_TRACE(std::string(FieldNames[c.field]) + "=" + c.value);
        const Question& q = *std::find_if(std::begin(questions), std::end(questions), [&](const Question& q) { return q.field == c.field; });
        std::vector<std::string> answers = {"Done.", "d:\\apps", "2", "n", "", "data", "800000", "23", "78"};
        std::vector<std::string> stored = answers;
        stored[q.answer] = c.taken ? c.value : answers[q.answer];
        answers[q.answer] = c.value + (c.taken ? "" : "\r" + answers[q.answer]);
        std::string keys;
        for (const std::string& a : answers) keys += a + "\r";
        RunSetup(program, keys);
        std::string text = "Done." + S + stored[2] + S + S + "N" + S + "DATA" + S + stored[6] + S + S + stored[7] + S + stored[8] + S +
                           "D:\\APPS" + S;
        EXPECT_TRUE(Patched() == WithArea(program, Padded(text) + "1234567890"));
        std::string again = q.prompt + std::string("\r\nNot stored: ") + answer_cases::Reason(c.field) + "\r\n" + q.prompt + "\r\n";
        EXPECT_EQ(sim::Output().find(again) != std::string::npos, !c.taken) << sim::Output();
        EXPECT_NE(sim::Output().find(Completed), std::string::npos);
    }
}

// An archive name the run would start wrongly on some disk is asked again with the shared rule's
// reason (values_test runs qxconf over the same table); the disk count answered before decides.
TEST_F(SetupTest, ArchiveNamesTheRunWouldStartWronglyAreAskedAgain) {
    const std::string prompt = "If executable archive enter filename: ";
    for (const answer_cases::ArchiveCase& c : answer_cases::ArchiveNames()) {
        SCOPED_TRACE("ArchiveName=" + c.name + " DiskCount=" + c.disks);
        std::string archive = c.setupSays ? c.name + "\rdata" : c.name;
        RunSetup(program, Answers({"Done.", "d:\\apps", c.disks, "n", "", archive, "800000", "23", "78"}));
        std::string stored = c.setupSays ? "DATA" : c.name;
        for (char& ch : stored) ch = char(toupper(static_cast<unsigned char>(ch)));
        std::string text = "Done." + S + c.disks + S + S + "N" + S + stored + S + "800000" + S + S + "23" + S + "78" + S + "D:\\APPS" + S;
        EXPECT_TRUE(Patched() == WithArea(program, Padded(text) + "1234567890")) << AreaOf(Patched());
        std::string again = prompt + "\r\nNot stored: " + (c.setupSays ? c.setupSays : "") + "\r\n" + prompt + "\r\n";
        EXPECT_EQ(sim::Output().find(again) != std::string::npos, c.setupSays != nullptr) << sim::Output();
        EXPECT_EQ(sim::Output().find("Not stored") != std::string::npos, c.setupSays != nullptr) << sim::Output();
        EXPECT_NE(sim::Output().find(Completed), std::string::npos);
    }
}

// Enter at every question: each field empty, which the run reads as one disk, copy mode, no space
// check and colour 7; and the next start shows that.
TEST_F(SetupTest, EnterAtEveryQuestionWritesEmptyFields) {
    RunSetup(program, std::string(9, '\r'));
    EXPECT_TRUE(Patched() == WithArea(program, Padded(std::string(10, '\xB3')) + "1234567890")) << AreaOf(Patched());
    EXPECT_EQ(sim::Output().find("Not stored"), std::string::npos) << sim::Output();
    EXPECT_NE(sim::Output().find(Completed), std::string::npos);

    sim::NextRun().keys.clear();
    harness::LoadProgramImage(Patched());
    Type("\x03");
    ASSERT_TRUE(sim::StartProgram());
    EXPECT_EQ(sim::ScreenRow(11).substr(0, 26), " PRESS ENTER to ACCEPT: ^C") << "nothing offered before the Ctrl-C typed";
    EXPECT_EQ(sim::AttributeAt(1, 1), 7);
}

// Ctrl-C at any question ends setup before anything is written: DOS ends the program at once, and
// where DOS stores the Ctrl-C as a byte of the line (DOSBox 0.74) setup ends itself.
TEST_F(SetupTest, CtrlCAtAnyQuestionEndsSetupWithNothingWritten) {
    const std::vector<std::string> answers = {"Done.", "d:\\apps", "2", "n", "go", "y", "data", "800000", "23", "78"};
    for (bool dosKeepsCtrlC : {false, true}) {
        for (size_t question = 0; question < answers.size(); ++question) {
            SCOPED_TRACE((dosKeepsCtrlC ? "Ctrl-C kept in the line, question " : "Ctrl-C ends the program, question ") +
                         std::to_string(question + 1));
            sim::NextRun().lineInputKeepsCtrlC = dosKeepsCtrlC;
            std::string keys;
            for (size_t i = 0; i < question; ++i) keys += answers[i] + "\r";
            keys += answers[question].substr(0, 1) + "\x03" + answers[question].substr(1) + "\r" + "more\r";
            RunSetup(program, keys);
            EXPECT_TRUE(Patched() == program);
            EXPECT_EQ(sim::Output().find(Completed), std::string::npos);
            EXPECT_EQ(sim::Machine().canceled, !dosKeepsCtrlC);
            EXPECT_EQ(sim::Output().find(Canceled) != std::string::npos, dosKeepsCtrlC);
        }
    }
}

// What every end user would be offered, or would have typed for them, must be what the run takes.
TEST_F(SetupTest, APathOrKeystrokesTheRunCannotUseAreAskedAgain) {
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
    const std::string message(97, 'm');
    RunSetup(program, Answers({message, "d:\\apps", "1", "n", "", "aaaaaaaa.exe", "0", "0", "0"}) +
                          Answers({message, "d:\\apps", "1", "n", "", "aaaaaaa.exe", "0", "0", "0"}));
    std::string text =
        message + S + "1" + S + S + "N" + S + "AAAAAAA.EXE" + S + "0" + S + S + "0" + S + "0" + S + "D:\\APPS" + S;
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
// that fails says so and leaves the file as it was (but for a write cut short, and a write whose
// reading back failed).
TEST_F(SetupTest, EachFileCallFailedInTurnLeavesNoFalseSuccess) {
    RunSetup(program, DoneAnswers);
    const std::string patched = Patched();
    ASSERT_FALSE(patched == program);
    enum Leaves { AsItWas, AsItWasOrWritten, Anything };
    const struct {
        const char* label;
        sim::Fault fault;
        Leaves leaves;
    } kinds[] = {
        {"open", {0x3D, sim::AnyHandle, 0, 1, 5}, AsItWas},
        {"seek", {0x42, sim::FirstFileHandle, 0, 1, 1}, AsItWasOrWritten},
        {"read", {0x3F, sim::FirstFileHandle, 0, 1, 30}, AsItWasOrWritten},
        {"write", {0x40, sim::FirstFileHandle, 0, 1, 5}, AsItWas},
        {"short write", {0x40, sim::FirstFileHandle, 0, 1, sim::ShortTransfer, 1}, Anything},
        {"close", {0x3E, sim::FirstFileHandle, 0, 1, 6}, AsItWas},
    };
    for (const auto& kind : kinds) {
        sim::Fault fault = kind.fault;
        fault.countdown = UINT32_MAX;   // counts the calls without failing one
        sim::NextRun().fault = fault;
        source.Write("INSTALL.COM", program);
        StartSetup(program, DoneAnswers);
        const uint32_t calls = sim::Machine().faultCalls;
        EXPECT_GT(calls, 0u) << kind.label;
        for (fault.countdown = 0; fault.countdown < calls && !HasFailure(); ++fault.countdown) {
            SCOPED_TRACE(std::string(kind.label) + " call " + std::to_string(fault.countdown + 1));
            sim::NextRun().fault = fault;
            source.Write("INSTALL.COM", program);
            StartSetup(program, DoneAnswers);
            EXPECT_EQ(sim::Machine().faultsFired, 1u);
            EXPECT_EQ(sim::Machine().strayFileWrites, 0u);
            if (sim::Output().find(Completed) != std::string::npos) {
                EXPECT_TRUE(Patched() == patched);
                continue;
            }
            EXPECT_NE(sim::Output().find(Failed), std::string::npos);
            if (kind.leaves == AsItWas) {
                EXPECT_TRUE(Patched() == program);
            } else if (kind.leaves == AsItWasOrWritten) {
                EXPECT_TRUE(Patched() == program || Patched() == patched);
            }
        }
    }
}
