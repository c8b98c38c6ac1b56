// The entry screen: painting, the prompt with the default path typed at it, the answer and the
// choice of run, and the two routines both runs share.
#include <sys/mman.h>

#include <cstring>

#include "harness.h"
#include "platform/sim/services.h"

namespace {

using harness::Type;

Text Bytes(const std::string& s) { return Text(s.data(), uint16_t(s.size())); }
std::string Str(const Text& t) { return std::string(reinterpret_cast<const char*>(t.Bytes()), LengthOf(t)); }

// What the child's run leaves for the test: the installer's values live in the child.
struct Seen {
    bool recorded;
    char answer[200];
    char sourceDrive[8];
};

Seen& Shared() {
    static Seen* seen = static_cast<Seen*>(mmap(nullptr, sizeof(Seen), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    return *seen;
}

// Starts the program and records the answer and source drive however the run ends.
void StartAndRecord() {
    std::memset(&Shared(), 0, sizeof(Seen));
    ASSERT_TRUE(sim::Run([] {
        try {
            ProgramEntry(sim::PspSegment);
        } catch (...) {
            Seen& seen = Shared();
            seen.recorded = true;
            std::snprintf(seen.answer, sizeof seen.answer, "%s", Str(TypedTarget).c_str());
            std::snprintf(seen.sourceDrive, sizeof seen.sourceDrive, "%s", Str(SourceDrive).c_str());
            throw;
        }
    }));
    ASSERT_TRUE(Shared().recorded);
}

// The built program with one stretch of its configuration text replaced by one of the same length.
void LoadPatchedProgram(const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    std::string program = harness::BuiltProgram();
    size_t at = program.rfind(from);
    ASSERT_NE(at, std::string::npos);
    program.replace(at, from.size(), to);
    harness::LoadProgramImage(program);
}

class EntryTest : public harness::SimTest {};

const std::string Edge(60, '\xC4');
const std::string Box[] = {
    "\xDA" + Edge + "\xBF",
    "\xB3 Press ENTER to install program.  Use ARROW KEYS to edit.   \xB3",
    "\xB3 Press CTRL-BREAK to CANCEL.  Subdirectory will be created. \xB3",
    "\xC0" + Edge + "\xD9",
};

std::string Padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

TEST_F(EntryTest, PaintsTheScreenAndWaitsWithTheDefaultPathTyped) {
    struct Case {
        const char* name;
        std::string from, to;
        uint8_t screen, box;
        std::string typed;
    } cases[] = {
        {"delivered", "", "", 0x1F, 0x0E, "C:\\QX"},
        {"grey", "31\xB3" "14\xB3", "07\xB3" "07\xB3", 0x07, 0x07, "C:\\QX"},
        {"no default path", "C:\\QX\xB3", "\xB3     ", 0x1F, 0x0E, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::FreshSetup();
        if (!c.from.empty()) LoadPatchedProgram(c.from, c.to);
        ASSERT_TRUE(sim::StartProgram());
        // Nothing more is typed, so the run stops where the prompt waits for the user.
        EXPECT_FALSE(sim::Machine().ended);
        EXPECT_NE(std::string(sim::Machine().abort).find("waits for a key"), std::string::npos) << sim::Machine().abort;

        const std::string fillLine = Padded("\xFF");
        const std::string promptLine = " PRESS ENTER to ACCEPT: " + c.typed;
        for (int row : {1, 4, 9, 10}) EXPECT_EQ(sim::ScreenRow(row), fillLine) << "row " << row;
        for (int row : {2, 3}) {
            std::string text = sim::ScreenRow(row);
            EXPECT_EQ(text.find('\xFF'), std::string::npos) << "row " << row << " keeps fill where the banner stands";
            EXPECT_NE(text, Padded("")) << "row " << row << " has no banner";
        }
        for (int i = 0; i < 4; ++i) EXPECT_EQ(sim::ScreenRow(5 + i), Padded("\xFF" + Box[i])) << "row " << 5 + i;
        EXPECT_EQ(sim::ScreenRow(11), Padded(promptLine));
        for (int row = 1; row <= 11; ++row)
            for (int column = 1; column <= 80; ++column) {
                bool inBox = row >= 5 && row <= 8 && column >= 2 && column <= 63;
                ASSERT_EQ(sim::AttributeAt(row, column), inBox ? c.box : c.screen) << row << ',' << column;
            }
        EXPECT_EQ(sim::Word(0x40, 0x50), uint16_t(10 << 8 | promptLine.size())) << "cursor behind the typed path";

        // The fill covers exactly 10,240 cells: the last line starts at offset 20,320.
        EXPECT_EQ(sim::Byte(0xB800, 127 * 160), 0xFF);
        EXPECT_EQ(sim::Byte(0xB800, 127 * 160 + 1), c.screen);
        EXPECT_EQ(sim::Word(0xB800, 20480), 0);
        EXPECT_TRUE(sim::TypeAhead().empty());
        std::string printed = sim::Output();
        EXPECT_EQ(printed.substr(0, 2), "\r\n");
        EXPECT_EQ(printed.substr(printed.size() - 26), "\r\n PRESS ENTER to ACCEPT: ");
    }
}

TEST_F(EntryTest, TheAnswerIsTheEditedLineUpperCasedAndTheDriveComesFromTheProgramPath) {
    struct Case {
        const char* name;
        std::string keys, programPath, answer, drive;
        uint8_t dosMajor = 6;
    } cases[] = {
        {"Enter alone", "\r", "A:\\INSTALL.COM", "C:\\QX", "A"},
        {"edited", "\b\bapps\\x\r", "B:\\DISK1\\INSTALL.COM", "C:\\APPS\\X", "B"},
        {"setup", "\b\b\b\b\bsetup\r", "A:\\INSTALL.COM", "SETUP", "A"},
        // Without a recorded path the drive current at start is the source (started from B:).
        {"no path recorded", "\r", "", "C:\\QX", "B"},
        {"DOS 2.x", "\r", "A:\\INSTALL.COM", "C:\\QX", "B", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::FreshSetup();
        sim::NextRun().programPath = c.programPath;
        sim::NextRun().dosMajor = c.dosMajor;
        sim::NextRun().currentDrive = 'B';
        Type(c.keys + "N");   // an installation run asks for confirmation; this refuses it
        StartAndRecord();
        EXPECT_EQ(Shared().answer, c.answer);
        EXPECT_EQ(Shared().sourceDrive, c.drive);
        EXPECT_EQ(sim::Machine().strayWrites, 0u);
    }
}

TEST_F(EntryTest, CtrlCAtThePromptEndsTheProgramThroughDos) {
    Type("\x03");
    ASSERT_TRUE(sim::StartProgram());
    EXPECT_TRUE(sim::Machine().canceled);
    EXPECT_EQ(sim::Machine().exitCode, 0);
}

TEST_F(EntryTest, OnlyTheExactWordChoosesSetup) {
    struct Case {
        std::string typed;
        bool setup;
    } cases[] = {
        {"SETUP", true}, {"setup", true}, {"Setup", true}, {" SETUP", false},
        {"SETUP ", false}, {"", false}, {"C:\\QX", false}, {"SETUPX", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ChoosesSetup(UpperOf(Bytes(c.typed))), c.setup) << '\'' << c.typed << '\'';
}

TEST_F(EntryTest, ShowStatusPrintsTheStatusBetweenEmptyLines) {
    ShowStatus("Completed!");
    EXPECT_EQ(sim::Output(), "\r\nInstallation Completed!\r\n\r\n");
}

TEST_F(EntryTest, WaitKeyReturnsTheFirstKeyUpperCasedWithoutEcho) {
    sim::NextRun().keys = {harness::Key('y'), harness::Key('Y'), harness::Key(0, 0x3B)};
    EXPECT_EQ(Str(WaitKey()), "Y");
    EXPECT_EQ(Str(WaitKey()), "Y");
    EXPECT_EQ(Str(WaitKey()), std::string("\0\x3B", 2));
    EXPECT_EQ(sim::Output(), "");
    EXPECT_EQ(sim::ScreenRow(1), std::string(80, '\0'));
}

}  // namespace
