// Keyboard: DOS line input, polling for a key, and keystrokes placed in the BIOS type-ahead ring.
#include "harness.h"
#include "platform/sim/services.h"

namespace {

using harness::Key;
using harness::Type;

Text Bytes(const std::string& s) { return Text(s.data(), uint16_t(s.size())); }
std::string Str(const Text& t) { return std::string(reinterpret_cast<const char*>(t.Bytes()), LengthOf(t)); }

class KeyboardTest : public harness::SimTest {};

std::vector<uint16_t> Ordinary(const std::string& s) {
    std::vector<uint16_t> words;
    for (unsigned char c : s) words.push_back(c);
    return words;
}

std::vector<uint16_t> Joined(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(KeyboardTest, StuffKeysReplacesTheRingWithInterruptsOff) {
    const std::string fifteen = "ABCDEFGHIJKLMNO";
    struct Case {
        const char* name;
        std::string keys;
        std::vector<uint16_t> ring;
    } cases[] = {
        {"ordinary keys", "DIR\r", {0x0044, 0x0049, 0x0052, 0x000D}},
        {"an extended key", std::string("\0\x3BX", 3), {0x3B00, 0x0058}},
        {"a scan code of 80h or more (F11, F12)", std::string("\0\x85\0\x86", 4), {0x8500, 0x8600}},
        {"exactly fifteen", fifteen, Ordinary(fifteen)},
        {"fifteen ending in an extended key", fifteen.substr(0, 14) + std::string("\0\x44", 2),
         Joined(Ordinary(fifteen.substr(0, 14)), {0x4400})},
        {"sixteen keep the first fifteen", fifteen + "P", Ordinary(fifteen)},
        {"an extended key past fifteen is left out whole", fifteen + std::string("\0\x44", 2), Ordinary(fifteen)},
        {"a closing 00h is left out", std::string("AB\0", 3), Ordinary("AB")},
        {"a lone 00h empties the ring", std::string("\0", 1), {}},
        {"a 00h before the end takes the next byte", std::string("\0\0A", 3), {0x0000, 0x0041}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        sim::NextRun().keys.clear();
        StuffKeys(Bytes("zz"));   // keys already waiting, at the ring's start
        sim::Machine().memory[0x41A] = 0x3A;   // and a head and tail the BIOS moved on
        sim::Machine().memory[0x41C] = 0x22;
        sim::Machine().writeCount = 0;
        StuffKeys(Bytes(c.keys));
        EXPECT_EQ(sim::Word(0x40, 0x1A), 0x1E);
        EXPECT_EQ(sim::Word(0x40, 0x1C), uint16_t(0x1E + 2 * c.ring.size()));
        EXPECT_EQ(sim::TypeAhead(), c.ring);
        const sim::State& s = sim::Machine();
        ASSERT_EQ(s.writeCount, 4 + 2 * c.ring.size());
        for (uint32_t i = 0; i < s.writeCount; ++i) {
            EXPECT_GE(s.writes[i].address, 0x41Au);
            EXPECT_LE(s.writes[i].address, 0x43Du);
            EXPECT_FALSE(s.writes[i].interruptsEnabled) << std::hex << s.writes[i].address;
        }
        EXPECT_TRUE(s.interruptsEnabled);
        // What was stuffed is what DOS reads next.
        for (uint16_t word : c.ring) {
            uint16_t key = 0;
            ASSERT_TRUE(sim::NextKey(key));
            EXPECT_EQ(key, word);
        }
    }
}

TEST_F(KeyboardTest, StuffKeysOfNothingLeavesWaitingKeysAndTheInterruptFlag) {
    StuffKeys(Bytes("AB"));
    sim::Machine().writeCount = 0;
    sim::Machine().interruptsEnabled = false;
    StuffKeys(Text());
    EXPECT_EQ(sim::TypeAhead(), Ordinary("AB"));
    EXPECT_EQ(sim::Machine().writeCount, 0u);
    EXPECT_FALSE(sim::Machine().interruptsEnabled);
}

TEST_F(KeyboardTest, PollKeyReturnsAtOnceWithoutEcho) {
    EXPECT_EQ(Str(PollKey()), "");
    sim::NextRun().keys = {Key('a'), Key(0, 0x3B), Key(3)};
    EXPECT_EQ(Str(PollKey()), "a");
    EXPECT_EQ(Str(PollKey()), std::string("\0\x3B", 2));
    EXPECT_EQ(Str(PollKey()), "\x03") << "Ctrl-C is an ordinary key here";
    EXPECT_EQ(Str(PollKey()), "");
    EXPECT_FALSE(sim::Machine().ended);
    EXPECT_EQ(sim::Output(), "");
    EXPECT_EQ(sim::ScreenRow(1), std::string(80, '\0'));
}

TEST_F(KeyboardTest, ReadLineTakesTheTypedLineThenEndsTheLine) {
    struct Case {
        const char* name;
        std::string typed, line;
    } cases[] = {
        {"Enter alone", "\r", ""},
        {"no case change or trimming", " a B \r", " a B "},
        {"backspace", "ab\b\bcd\b\be\r", "e"},
        {"backspace at the start", "\bx\r", "x"},
        {"127 characters and a refused 128th", std::string(128, 'k') + "\r", std::string(127, 'k')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::FreshSetup();
        sim::Reset();
        Type(c.typed);
        Text line("stale");
        ReadLine(line);
        EXPECT_EQ(Str(line), c.line);
        EXPECT_EQ(sim::Output(), "\r\n");
        EXPECT_EQ((sim::ScreenRow(1) + sim::ScreenRow(2)).substr(0, c.line.size()), c.line) << "the echo";
        EXPECT_EQ(sim::Word(0x40, 0x50), uint16_t((c.line.size() / 80 + 1) << 8)) << "the cursor is not below the line";
        EXPECT_EQ(sim::Machine().beeps, c.line.size() == 127 ? 1u : 0u);
    }
}

TEST_F(KeyboardTest, ReadLineTakesWaitingKeystrokesFirst) {
    StuffKeys(Bytes("C:\\QX"));
    Type("\b\bAB\r");
    Text line;
    ReadLine(line);
    EXPECT_EQ(Str(line), "C:\\AB");
}

}  // namespace
