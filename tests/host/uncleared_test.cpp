// What the program leaves uncleared at start (its text space's bytes, the work area) holds a pattern
// at every run's start, as under DOS it holds whatever was there, so that a read before a write shows.
#include <algorithm>

#include "harness.h"
#include "runtime/internal.h"

namespace {

class UnclearedTest : public harness::SimTest {
protected:
    static bool Patterned(const uint8_t* bytes, uint16_t size) {
        return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == sim::UnclearedPattern; });
    }
};

// The fault this catches: a text made for four bytes and filled with one. Over zeroed storage its
// bytes read as 'A' and three NULs, which a caller taking the text as zero-terminated gets away with.
TEST_F(UnclearedTest, ATextReadBeforeItsBytesAreWrittenShowsThePattern) {
    TextBuilder builder(4);
    builder.Bytes()[0] = 'A';
    Text made = builder.Finish();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(made.Bytes()), LengthOf(made)), "A\x55\x55\x55");
    EXPECT_NE(CompareText(made, Text("A\0\0\0", 4)), 0);
}

TEST_F(UnclearedTest, EveryRunStartsOverThePattern) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_TRUE(Patterned(ProgramTextSpace.bytes, ProgramTextSpace.size));
        EXPECT_TRUE(Patterned(serviceArea, ServiceAreaSize));
        const sim::HostArea over = sim::OverWorkArea();   // and what a program lays over the area
        EXPECT_TRUE(Patterned(over.bytes, uint16_t(over.size)));
        std::fill(over.bytes, over.bytes + over.size, 0);
        Text held("left by the run");
        ReleaseText(held);
        sim::Reset();
    }
}

}  // namespace
