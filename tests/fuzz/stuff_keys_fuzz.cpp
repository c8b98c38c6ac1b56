// Fuzz target: StuffKeys over arbitrary texts: nothing written outside the keyboard's head, tail
// and ring, head and tail inside the ring, the keystrokes of the text in order (the first 15), and
// every write done with interrupts disabled.
#include "fuzz.h"
#include "platform/sim/services.h"

namespace {

constexpr uint16_t RingStart = 0x1E, RingLast = 0x3C;

// The keystroke words of a text: 00h with the byte after it is one extended key.
std::vector<uint16_t> Keystrokes(const std::string& text) {
    std::vector<uint16_t> words;
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t c = uint8_t(text[i]);
        if (c != 0) words.push_back(c);
        else if (i + 1 < text.size()) words.push_back(uint16_t(uint8_t(text[++i]) << 8));
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RequireEmptyTextSpace();
    sim::NextRun() = fuzz::InstallerMachine();
    sim::Reset();
    const std::string text(reinterpret_cast<const char*>(data), size > 1000 ? 1000 : size);
    {
        Text keys = fuzz::Bytes(text);
        StuffKeys(keys);
        REQUIRE(fuzz::Str(keys) == text);
    }

    const sim::State& s = sim::Machine();
    REQUIRE(s.strayWrites == 0);
    REQUIRE(s.interruptsEnabled);
    if (text.empty()) {
        REQUIRE(s.writeCount == 0);
        return 0;
    }
    uint16_t head = sim::Word(0x40, 0x1A), tail = sim::Word(0x40, 0x1C);
    REQUIRE(head == RingStart);
    REQUIRE(tail >= RingStart && tail <= RingLast && tail % 2 == 0);
    std::vector<uint16_t> expected = Keystrokes(text);
    if (expected.size() > TypeAheadKeys) expected.resize(TypeAheadKeys);
    REQUIRE(sim::TypeAhead() == expected);
    for (uint32_t w = 0; w < s.writeCount; ++w) REQUIRE(!s.writes[w].interruptsEnabled);
    return 0;
}
