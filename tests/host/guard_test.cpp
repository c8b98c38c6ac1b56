// The guard on the program's own writes: the areas it lets through, and the failure it causes.
#include <gtest/gtest-spi.h>

#include "harness.h"

namespace {

struct Poke {
    uint16_t segment, offset;
};

// The first and last byte of each area the program may write.
constexpr Poke Allowed[] = {
    {0x0000, 0x0090}, {0x0000, 0x0093},   // INT 24h vector
    {0x0040, 0x001A}, {0x0040, 0x003D},   // keyboard head, tail and ring
    {0xB000, 0x0000}, {0xBFFF, 0x000F},   // video memory
};

// The byte on each side of those areas, and places a program must never touch.
constexpr Poke Stray[] = {
    {0x0000, 0x008F}, {0x0000, 0x0094}, {0x0040, 0x0019}, {0x0040, 0x003E},
    {0xAFFF, 0x000F}, {0xC000, 0x0000}, {0x0040, 0x0017},                  // keyboard flags
    {0x0000, 0x0084},                                                      // INT 21h vector
    {sim::PspSegment, 0x0080},                                             // the command tail
};

class GuardTest : public harness::SimTest {
protected:
    // What the fixture reports at the end of the test, with the stray count cleared afterwards so
    // that the deliberate strays do not fail this test a second time.
    std::vector<std::string> FixtureVerdict() {
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            SimTest::TearDown();
        }
        sim::Machine().strayWrites = 0;
        std::vector<std::string> messages;
        for (int i = 0; i < failures.size(); ++i) messages.push_back(failures.GetTestPartResult(i).message());
        return messages;
    }
};

TEST_F(GuardTest, LetsThroughEveryEdgeOfTheWritableAreas) {
    for (const Poke& p : Allowed) {
        PokeByte(p.segment, p.offset, 0x5A);
        EXPECT_EQ(sim::Byte(p.segment, p.offset), 0x5A);
    }
    EXPECT_EQ(sim::Machine().strayWrites, 0u);
    EXPECT_EQ(FixtureVerdict().size(), 0u);
}

TEST_F(GuardTest, CountsEachStrayWriteAndFailsTheTest) {
    for (const Poke& p : Stray) {
        sim::Reset();
        PokeByte(p.segment, p.offset, 0x5A);
        EXPECT_EQ(sim::Machine().strayWrites, 1u) << std::hex << p.segment << ":" << p.offset;
        EXPECT_EQ(sim::Machine().firstStray, uint32_t(p.segment) * 16 + p.offset);
        std::vector<std::string> failures = FixtureVerdict();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find("outside the program's areas"), std::string::npos);
    }
}

TEST_F(GuardTest, WordAcrossTheRingsEndIsHalfStray) {
    PokeWord(0x0040, 0x003D, 0x1234);
    EXPECT_EQ(sim::Machine().strayWrites, 1u);
    EXPECT_EQ(sim::Machine().firstStray, 0x43Eu);
    EXPECT_EQ(FixtureVerdict().size(), 1u);
}

TEST_F(GuardTest, StrayWriteInsideARunReachesTheTest) {
    ASSERT_TRUE(sim::Run([] {
        PokeByte(0x0040, 0x001C, 0x20);
        PokeByte(0x0040, 0x0040, 0x20);
    }));
    EXPECT_EQ(sim::Machine().strayWrites, 1u);
    EXPECT_EQ(sim::Machine().firstStray, 0x440u);
    EXPECT_EQ(FixtureVerdict().size(), 1u);
}

}  // namespace
