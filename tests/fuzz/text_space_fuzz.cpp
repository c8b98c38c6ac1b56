// Fuzz target: the text operations with the text space nearly full: every result and copy is the
// full value when it fits and its first (free - 2) bytes with RunError 14 when not, held texts keep
// their bytes through reclaiming, and the free space always matches what is held.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz.h"

namespace {

constexpr int PoolSize = 8;
constexpr int FillerCount = 3;

struct Variables {
    Text text[PoolSize + FillerCount];
    std::string model[PoolSize + FillerCount];

    void RequireIntact() {
        uint32_t held = 0;
        for (int i = 0; i < PoolSize + FillerCount; ++i) {
            REQUIRE(fuzz::Str(text[i]) == model[i]);
            held += fuzz::Cost(model[i]);
        }
        REQUIRE(TextSpaceFree() + held == TextSpaceSize());
    }
};

// What a new result of `full` becomes with `free` bytes free before it is made.
std::string Cut(const std::string& full, uint16_t free, bool& refused) {
    refused = fuzz::Cost(full) > free;
    if (!refused) return full;
    return full.substr(0, free > 2 ? free - 2 : 0);
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 0x20);
    return s;
}

std::string Slice(const std::string& s, uint16_t from, uint16_t count) { return s.substr(std::min<size_t>(from, s.size()), count); }

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RequireEmptyTextSpace();
    FuzzedDataProvider in(data, size);
    static Variables v;
    RunError = 0;

    // Fill the space in three pieces up to a few hundred bytes from full, so that freeing one in the
    // middle leaves a gap for reclaiming to close.
    uint16_t leave = in.ConsumeIntegralInRange<uint16_t>(0, 400);
    uint16_t piece = uint16_t((TextSpaceSize() - leave) / FillerCount - 2);
    for (int f = 0; f < FillerCount; ++f) {
        v.model[PoolSize + f] = std::string(piece, char('A' + f));
        v.text[PoolSize + f] = fuzz::Bytes(v.model[PoolSize + f]);
    }
    REQUIRE(RunError == 0);
    v.RequireIntact();

    while (in.remaining_bytes() > 0) {
        int dst = in.ConsumeIntegralInRange<int>(0, PoolSize - 1);
        int a = in.ConsumeIntegralInRange<int>(0, PoolSize + FillerCount - 1);
        int b = in.ConsumeIntegralInRange<int>(0, PoolSize + FillerCount - 1);
        const std::string &ma = v.model[a], &mb = v.model[b];
        uint16_t free = TextSpaceFree();
        RunError = 0;
        std::string full;
        Text result;
        switch (in.ConsumeIntegralInRange<int>(0, 9)) {
            case 0: full = ma + mb; result = Concat(v.text[a], v.text[b]); break;
            case 1: {
                uint16_t n = in.ConsumeIntegral<uint16_t>();
                full = Slice(ma, 0, n);
                result = LeftOf(v.text[a], n);
                break;
            }
            case 2: {
                uint16_t start = in.ConsumeIntegral<uint16_t>(), count = in.ConsumeIntegral<uint16_t>();
                full = start ? Slice(ma, uint16_t(start - 1), count) : std::string();
                result = MidOf(v.text[a], start, count);
                break;
            }
            case 3: full = Upper(ma); result = UpperOf(v.text[a]); break;
            case 4: {
                int16_t code = in.ConsumeIntegral<int16_t>();
                full = std::string(1, char(code));
                result = CharOf(code);
                break;
            }
            case 5: {
                int32_t n = in.ConsumeIntegral<int32_t>();
                full = std::to_string(n);
                result = FormatNumber(n);
                break;
            }
            case 6: {   // a text made from bytes outside the space
                full = in.ConsumeRandomLengthString(600);
                result = fuzz::Bytes(full);
                break;
            }
            case 7: {   // a copy into a variable: its old value is held while the copy is made
                bool refused = false;
                std::string expected = a == dst ? ma : Cut(ma, free, refused);
                if (refused && free <= 2) expected = v.model[dst];
                v.text[dst] = v.text[a];
                REQUIRE(RunError == (refused ? ErrorTextSpace : 0));
                v.model[dst] = expected;
                v.RequireIntact();
                continue;
            }
            case 8: {   // freeing a variable or a piece of the filler
                ReleaseText(v.text[a]);
                v.model[a].clear();
                REQUIRE(RunError == 0);
                v.RequireIntact();
                continue;
            }
            case 9: {
                REQUIRE(Sign(CompareText(v.text[a], v.text[b])) == Sign(ma.compare(mb)));
                REQUIRE(LengthOf(v.text[a]) == ma.size());
                REQUIRE(RunError == 0);
                continue;
            }
        }
        bool refused = false;
        std::string expected = Cut(full, free, refused);
        REQUIRE(fuzz::Str(result) == expected);
        REQUIRE(RunError == (refused ? ErrorTextSpace : 0));
        v.text[dst] = static_cast<Text&&>(result);
        v.model[dst] = expected;
        v.RequireIntact();
    }

    for (int i = 0; i < PoolSize + FillerCount; ++i) {
        ReleaseText(v.text[i]);
        v.model[i].clear();
    }
    RunError = 0;
    return 0;
}
