// Screen output: painting cells on each adapter, clearing, the cursor, printing and its errors.
#include <cstring>

#include "harness.h"

namespace {

// The length is cut to 16 bits, so a string must stay below 65,536 bytes. The tests build the Text
// inside the call that uses it, which keeps a temporary string alive until that call returns.
Text Bytes(const std::string& s) { return Text(s.data(), uint16_t(s.size())); }

// Where a test needs a certain adapter, redirection or fault, it sets it through sim::NextRun()
// before sim::Run or sim::Reset. Tests that use Reset, or neither, call the screen functions
// directly on the current machine.
class ScreenTest : public harness::SimTest {};

// A real-mode segment counts units of 16 bytes, so B800h becomes address B8000h.
uint8_t* VideoMemory(uint16_t segment) { return sim::Machine().memory + segment * 16u; }

// Every byte stored into video memory, and whether interrupts were enabled at that moment.
std::vector<sim::MemoryWrite> VideoWrites() {
    // The range takes in both the B000h and the B800h segment, so a store into the wrong one is
    // counted too. The order of the stores is kept.
    std::vector<sim::MemoryWrite> found;
    const sim::State& s = sim::Machine();
    for (uint32_t i = 0; i < s.writeCount; ++i)
        if (s.writes[i].address >= 0xB0000 && s.writes[i].address < 0xC0000) found.push_back(s.writes[i]);
    return found;
}

TEST_F(ScreenTest, WriteCellsPicksSegmentAndRetraceWaitingByAdapter) {
    struct Case {
        sim::Adapter adapter;
        uint16_t segment, other;
        bool waits;
    } cases[] = {
        {sim::Adapter::Monochrome, 0xB000, 0xB800, false},
        {sim::Adapter::Cga, 0xB800, 0xB000, true},
        {sim::Adapter::Ega25, 0xB800, 0xB000, false},
        {sim::Adapter::Vga50, 0xB800, 0xB000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.adapter));
        sim::NextRun().adapter = c.adapter;
        ASSERT_TRUE(sim::Run([] { WriteCells(Bytes("ABC"), 2, 3, 0x1E); }));
        // Row 2, column 3 lies at 1 * 160 + 2 * 2, with two bytes to a cell. The low byte is the
        // character, 41h for 'A', and the high byte the attribute, 1Eh.
        EXPECT_EQ(sim::Word(c.segment, 160 + 4), 0x1E41);
        EXPECT_EQ(sim::Word(c.segment, 160 + 8), 0x1E43);
        EXPECT_EQ(sim::Word(c.other, 160 + 4), 0);
        // One wait for each of the three characters on the CGA, none elsewhere.
        EXPECT_EQ(sim::Machine().retraceWaits, c.waits ? 3u : 0u);
        std::vector<sim::MemoryWrite> writes = VideoWrites();
        // Three cells of two bytes each. A store into the other segment would raise the count.
        ASSERT_EQ(writes.size(), 6u);
        // On the CGA the stores must come with interrupts off, or an interrupt between the end of
        // the wait and the store could push the store out of the retrace.
        for (const sim::MemoryWrite& w : writes) EXPECT_EQ(w.interruptsEnabled, !c.waits) << std::hex << w.address;
        // Per cell, the wait for the end of a retrace runs with interrupts on.
        if (c.waits) {
            EXPECT_GE(sim::Machine().statusReadsUnmasked, 3u);
        } else {
            EXPECT_EQ(sim::Machine().statusReadsUnmasked, 0u);
        }
        // Whoever turns interrupts off for the cells has to turn them on again before returning.
        EXPECT_TRUE(sim::Machine().interruptsEnabled);
    }
}

// Both calls share one run, because the adapter is looked up on the first WriteCells and the
// answer is kept for later ones.
TEST_F(ScreenTest, WriteCellsKeepsItsFirstDecision) {
    sim::NextRun().adapter = sim::Adapter::Ega25;
    ASSERT_TRUE(sim::Run([] {
        WriteCells(Bytes("A"), 1, 1, 7);
        sim::Machine().memory[0x463] = 0xB4;   // the BIOS now reports a monochrome adapter
        WriteCells(Bytes("B"), 1, 2, 7);
    }));
    // 'B' belongs in row 1, column 2, at offset 2. It must land in the colour segment although the
    // BIOS byte changed before it was written.
    EXPECT_EQ(sim::Byte(0xB800, 2), 'B');
    EXPECT_EQ(sim::Byte(0xB000, 2), 0);
}

TEST_F(ScreenTest, WriteCellsRunsOnUnclippedAndLeavesTheCursor) {
    ASSERT_TRUE(sim::Run([] {
        MoveCursor(3, 5);
        // 81 characters from column 1: the 80 x's fill row 1 and the y goes on into row 2, column
        // 1.
        WriteCells(Bytes(std::string(80, 'x') + "y"), 1, 1, 0x1F);
        WriteCells(Bytes("z"), 1, 2, 256);      // attribute 00h
        // The offset is 410 * 160 + 32 * 2, and 16 bits keep what is left after taking off 65,536.
        WriteCells(Bytes("w"), 411, 33, 0x70);  // offset 65,664 wraps to 128: row 1, column 65
        WriteCells(Text(), 1, 1, 0x4F);
        PrintText(Bytes("p"));
    }));
    EXPECT_EQ(sim::ScreenRow(1).substr(0, 3), "xzx");
    EXPECT_EQ(sim::AttributeAt(1, 2), 0x00);
    EXPECT_EQ(sim::AttributeAt(1, 80), 0x1F);
    EXPECT_EQ(sim::ScreenRow(2)[0], 'y');
    EXPECT_EQ(sim::AttributeAt(2, 1), 0x1F);
    // The cell after the y is still zero, so the long text stopped where it should.
    EXPECT_EQ(sim::AttributeAt(2, 2), 0x00);
    EXPECT_EQ(sim::ScreenRow(1)[64], 'w');
    EXPECT_EQ(sim::AttributeAt(1, 65), 0x70);
    EXPECT_EQ(sim::AttributeAt(1, 1), 0x1F) << "an empty text wrote something";
    // The cursor was put at row 3, column 5 before the WriteCells calls, and the p appears there,
    // at index 4.
    EXPECT_EQ(sim::ScreenRow(3)[4], 'p') << "printing goes on at the cursor";
}

TEST_F(ScreenTest, ClearScreenBlanksTheRowsTheAdapterShows) {
    struct Case {
        sim::Adapter adapter;
        uint16_t segment;
        int rows;
    } cases[] = {
        {sim::Adapter::Monochrome, 0xB000, 25},
        {sim::Adapter::Cga, 0xB800, 25},
        {sim::Adapter::Ega25, 0xB800, 25},
        {sim::Adapter::Vga50, 0xB800, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.adapter));
        sim::NextRun().adapter = c.adapter;
        // Reset starts a machine with the chosen adapter without running anything, so the test can
        // fill its memory before ClearScreen.
        sim::Reset();
        uint8_t* video = VideoMemory(c.segment);
        // 60 rows are more than the 50 of the tallest screen here, so there is a filled row below
        // the visible ones to catch clearing too far.
        for (int i = 0; i < 60 * 80; ++i) std::memcpy(video + 2 * i, "X\x1F", 2);
        // These two bytes are the BIOS cursor column and row. They start off zero so that the zero
        // expected later proves the cursor was moved.
        sim::Machine().memory[0x450] = 7;
        sim::Machine().memory[0x451] = 9;
        ClearScreen();
        EXPECT_EQ(sim::ScreenRow(1), std::string(80, ' '));
        EXPECT_EQ(sim::ScreenRow(c.rows), std::string(80, ' '));
        EXPECT_EQ(sim::AttributeAt(c.rows, 80), 0x07);
        EXPECT_EQ(sim::AttributeAt(1, 1), 0x07);
        // The row just below the visible ones keeps its X's.
        EXPECT_EQ(sim::ScreenRow(c.rows + 1), std::string(80, 'X'));
        EXPECT_EQ(sim::Word(0x40, 0x50), 0) << "cursor not at row 1, column 1";
    }
}

TEST_F(ScreenTest, MoveCursorCountsFromOne) {
    MoveCursor(10, 1);
    // The BIOS word holds the row in the high byte and the column in the low byte, both from zero:
    // (10, 1) becomes 0900h and (25, 80) becomes 184Fh.
    EXPECT_EQ(sim::Word(0x40, 0x50), 0x0900);
    MoveCursor(25, 80);
    EXPECT_EQ(sim::Word(0x40, 0x50), 0x184F);
}

TEST_F(ScreenTest, PrintingWritesExactlyTheBytesToStandardOutput) {
    // Only the first cell gets an attribute beforehand, so the two printed letters must end up
    // with different ones.
    sim::Machine().memory[0xB8001] = 0x1F;
    PrintText(Bytes("ab"));
    // An empty line still writes its CR LF.
    PrintLine(Text());
    PrintLine(Bytes("c"));
    PrintNumber(2);
    PrintNumber(-5);
    // Too large for 16 bits, so a number cut on the way would print differently.
    PrintNumber(int32_t(500000));
    // PrintNumber puts a space after the number and none before it.
    EXPECT_EQ(sim::Output(), "ab\r\nc\r\n2 -5 500000 ");
    EXPECT_EQ(RunError, 0);
    // On the console the characters take the attributes already in the cells.
    EXPECT_EQ(sim::ScreenRow(1).substr(0, 2), "ab");
    EXPECT_EQ(sim::AttributeAt(1, 1), 0x1F);
    EXPECT_EQ(sim::AttributeAt(1, 2), 0x00);
    EXPECT_EQ(sim::ScreenRow(3).substr(0, 12), "2 -5 500000 ");
}

TEST_F(ScreenTest, ConsoleScrollsAtTheLastRow) {
    for (int i = 0; i < 25; ++i) PrintLine(Bytes(std::string(1, char('a' + i))));
    // The first 24 line ends only move the cursor down. The 25th comes on row 25 and scrolls once:
    // 'a' leaves, 'y' moves up to row 24 and row 25 is blank.
    EXPECT_EQ(sim::ScreenRow(1)[0], 'b');
    EXPECT_EQ(sim::ScreenRow(24)[0], 'y');
    EXPECT_EQ(sim::ScreenRow(25), std::string(80, ' '));
    EXPECT_EQ(sim::Word(0x40, 0x50), 24 << 8);
}

TEST_F(ScreenTest, AFailedOrShortWriteIsRecordedAndPrintingGoesOn) {
    harness::Folder folder;
    // With the full disk neither the text nor the line end is stored. With the refused write only
    // the first call fails, so "ab" is lost but the CR LF still arrives.
    const sim::Fault fullDisk = {0x40, sim::StandardOutput, 0, 0, sim::ShortTransfer, 0xFFFF};
    const sim::Fault firstRefused = {0x40, sim::StandardOutput};
    struct Case {
        const char* name;
        sim::Fault fault;
        int16_t before, after;
        std::string stored;
    } cases[] = {
        {"full disk", fullDisk, 0, 61, ""},
        {"full disk replaces an earlier code", fullDisk, 5, 61, ""},
        {"write refused", firstRefused, 0, 5, "\r\n"},
        {"write refused keeps the first code", firstRefused, 61, 61, "\r\n"},
        {"redirected", {}, 0, 0, "ab\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::FreshSetup();
        std::string file = folder.path() + "/" + c.name;
        sim::NextRun().redirectOutput = file;
        sim::NextRun().fault = c.fault;
        // The redirection and the fault have to be set before this, since Reset starts the machine
        // from them. RunError is given its earlier value afterwards, just before printing.
        sim::Reset();
        RunError = c.before;
        PrintLine(Bytes("ab"));
        // The two errors differ when a code is already there: 61 replaces a 5, while 5 leaves a 61
        // alone. The line end that succeeds after a refused write does not clear the code.
        EXPECT_EQ(RunError, c.after);
        EXPECT_EQ(harness::ReadFile(file), c.stored);
        EXPECT_EQ(sim::Output(), c.stored);
        // The screen channels still reach the screen.
        ClearScreen();
        MoveCursor(2, 1);
        Beep();
        EXPECT_EQ(sim::ScreenRow(1), std::string(80, ' '));
        // Row 2, column 1 is 0100h. Clearing, cursor and beep work in each case, redirected output
        // or not.
        EXPECT_EQ(sim::Word(0x40, 0x50), 0x0100);
        EXPECT_EQ(sim::Machine().beeps, 1u);
    }
}

}  // namespace
