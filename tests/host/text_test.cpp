// Texts: comparison, cutting, case, numbers both ways, and the shared text space.
#include "harness.h"

namespace {

Text Bytes(const std::string& s) { return Text(s.data(), uint16_t(s.size())); }
std::string Str(const Text& t) { return std::string(reinterpret_cast<const char*>(t.Bytes()), LengthOf(t)); }

class TextTest : public harness::SimTest {};

TEST_F(TextTest, CompareOrdersByUnsignedBytesThenLength) {
    struct Case { std::string a, b; int sign; } cases[] = {
        {"", "", 0}, {"", "A", -1}, {"AB", "ABC", -1}, {"a", "B", 1}, {"\x82", "z", 1}, {"ABC", "ABC", 0}, {"ABD", "ABC", 1},
    };
    for (const Case& c : cases) {
        int result = CompareText(Bytes(c.a), Bytes(c.b));
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << '\'' << c.a << "' vs '" << c.b << '\'';
    }
}

TEST_F(TextTest, LeftAndMidStopAtTheEndAndMidCountsFromOne) {
    Text abc("ABC");
    EXPECT_EQ(Str(LeftOf(abc, 5)), "ABC");
    EXPECT_EQ(Str(LeftOf(abc, 0)), "");
    EXPECT_EQ(Str(LeftOf(abc, 0xFFFF)), "ABC");
    EXPECT_EQ(Str(LeftOf(abc, 2)), "AB");
    struct Case { uint16_t start, count; std::string result; } cases[] = {
        {0, 1, ""}, {1, 1, "A"}, {3, 1, "C"}, {4, 1, ""}, {2, 5, "BC"}, {2, 0xFFFF, "BC"}, {1, 0, ""}, {0xFFFF, 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Str(MidOf(abc, c.start, c.count)), c.result) << c.start << ',' << c.count;
}

TEST_F(TextTest, UpperChangesOnlyAsciiLetters) {
    EXPECT_EQ(Str(UpperOf(Bytes("abz{"))), "ABZ{");
    EXPECT_EQ(Str(UpperOf(Bytes("\x84`"))), "\x84`");
}

TEST_F(TextTest, CharOfKeepsTheLowByte) {
    EXPECT_EQ(Str(CharOf(256)), std::string(1, '\0'));
    EXPECT_EQ(Str(CharOf(-1)), "\xFF");
    EXPECT_EQ(Str(CharOf(65)), "A");
}

TEST_F(TextTest, ParseNumberNeverFails) {
    struct Case { std::string text; int32_t value; } cases[] = {
        {"", 0}, {"   ", 0}, {"-", 0}, {"--5", 0}, {"+5", 0}, {"-0", 0}, {" 12 34x5", 1234}, {"- 5", -5},
        {"0031", 31}, {"1.5", 1}, {"4294967297", 1}, {"2147483648", INT32_MIN}, {"\t5", 0}, {"500000", 500000},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseNumber(Bytes(c.text)), c.value) << '\'' << c.text << '\'';
}

TEST_F(TextTest, FormatNumberGivesPlainDecimal) {
    struct Case { int32_t n; std::string text; } cases[] = {
        {0, "0"}, {-1, "-1"}, {int16_t(-32768), "-32768"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}, {2, "2"},
    };
    for (const Case& c : cases) EXPECT_EQ(Str(FormatNumber(c.n)), c.text);
}

TEST_F(TextTest, TextsAreValues) {
    Text a("one");
    Text b = a;
    b = Concat(b, Text("two"));
    EXPECT_EQ(Str(a), "one");
    EXPECT_EQ(Str(b), "onetwo");
    ReleaseText(b);
    EXPECT_EQ(LengthOf(b), 0);
    EXPECT_EQ(TextSpaceFree(), TextSpaceSize() - (3 + 2));
}

TEST_F(TextTest, CopyWithoutRoomKeepsTheVariable) {
    Text kept("old");
    Text big(std::string(TextSpaceSize() - 5 - 2 - 2, 'y').c_str());
    ASSERT_EQ(TextSpaceFree(), 2);
    kept = big;
    EXPECT_EQ(RunError, ErrorTextSpace);
    EXPECT_EQ(Str(kept), "old");
}

// Each held text takes a slot: with every slot taken, a new text or a copy is refused as if there
// were no room.
TEST_F(TextTest, RunningOutOfSlotsIsRunningOutOfRoom) {
    ASSERT_EQ(TextSpaceFree(), TextSpaceSize());
    Text kept("old");
    std::vector<Text> held(ProgramTextSpace.slotCount - 1);
    for (Text& t : held) t = CharOf('a');
    EXPECT_EQ(RunError, 0);
    EXPECT_EQ(TextSpaceFree(), TextSpaceSize() - 5 - 3 * held.size());
    EXPECT_EQ(Str(Concat(held[0], "b")), "");
    EXPECT_EQ(RunError, ErrorTextSpace);
    RunError = 0;
    kept = held[1];
    EXPECT_EQ(RunError, ErrorTextSpace);
    EXPECT_EQ(Str(kept), "old");
    RunError = 0;
    ReleaseText(held[2]);
    EXPECT_EQ(Str(Concat(held[0], "b")), "ab");
    EXPECT_EQ(RunError, 0);
}

TEST_F(TextTest, RecordErrorKeepsTheFirstCode) {
    RunError = 0;
    RecordError(5);
    RecordError(3);
    EXPECT_EQ(RunError, 5);
    RunError = 0x0100;   // a low byte of 0 counts as nothing recorded
    RecordError(3);
    EXPECT_EQ(RunError, 3);
    RunError = ErrorEndOfBlock;
    RecordError(3);
    EXPECT_EQ(RunError, ErrorEndOfBlock);
}

}  // namespace
