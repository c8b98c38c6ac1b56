// The installer's own text space of 32 KB: the entry screen's fill fits while it doubles, and
// running out and reclaiming at its figures. The small-limits build leaves these out.
#include "harness.h"

namespace {

std::string Str(const Text& t) { return std::string(reinterpret_cast<const char*>(t.Bytes()), LengthOf(t)); }

class InstallerTextSpaceTest : public harness::SimTest {};

TEST_F(InstallerTextSpaceTest, SevenDoublingsOfTheScreenLineFit) {
    Text fill = Concat(CharOf(0xFF), Text(std::string(79, ' ').c_str()));
    for (int i = 0; i < 7; ++i) fill = Concat(fill, fill);
    EXPECT_EQ(LengthOf(fill), 10240);
    EXPECT_EQ(RunError, 0);
    EXPECT_EQ(TextSpaceFree(), TextSpaceSize() - 10242);
    EXPECT_EQ(fill[0], 0xFF);
    EXPECT_EQ(fill[80], 0xFF);
    EXPECT_EQ(fill[10239], ' ');
}

TEST_F(InstallerTextSpaceTest, ExhaustionCutsResultsToFreeSpaceLessTwo) {
    Text big(std::string(30000, 'x').c_str());
    uint16_t free = TextSpaceFree();
    ASSERT_EQ(free, TextSpaceSize() - 30002);
    Text cut = Concat(Text("ab"), big);   // the "ab" operand is held while the result is made
    EXPECT_EQ(RunError, ErrorTextSpace);
    EXPECT_EQ(LengthOf(cut), free - 4 - 2);
    EXPECT_EQ(TextSpaceFree(), 4);        // the "ab" operand is gone again
    Text two = LeftOf(cut, 3);
    EXPECT_EQ(Str(two), "ab");
    EXPECT_EQ(TextSpaceFree(), 0);
    EXPECT_EQ(Str(MidOf(cut, 1, 2)), "");  // no room at all: an empty result
    RunError = 0;
    ReleaseText(cut);
    EXPECT_EQ(Str(LeftOf(Text("ab"), 2)), "ab");
    EXPECT_EQ(RunError, 0);
}

TEST_F(InstallerTextSpaceTest, FreedSpaceIsReclaimedBeforeRefusing) {
    Text a(std::string(10000, 'a').c_str());
    Text b(std::string(10000, 'b').c_str());
    Text c(std::string(10000, 'c').c_str());
    ReleaseText(b);
    Text d(std::string(12000, 'd').c_str());   // fits only once b's block is reclaimed
    EXPECT_EQ(RunError, 0);
    EXPECT_EQ(LengthOf(d), 12000);
    EXPECT_EQ(Str(a), std::string(10000, 'a'));
    EXPECT_EQ(Str(c), std::string(10000, 'c'));
    EXPECT_EQ(TextSpaceFree(), TextSpaceSize() - 32006);
}

}  // namespace
