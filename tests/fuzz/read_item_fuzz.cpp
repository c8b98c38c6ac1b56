// Fuzz target: ReadItem over arbitrary blocks, well formed or ending anywhere.
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RequireEmptyTextSpace();
    fuzz::Block block = fuzz::MakeBlock(data, size);
    const std::string whole(block.bytes.begin(), block.bytes.end());
    UseItemSource(block.bytes.data(), uint16_t(block.bytes.size()));

    // Every read moves on by at least one byte, so the end word must come within this many reads.
    size_t readsLeft = block.bytes.size() + 1;
    size_t items = 0, record = 0, from = 0;
    for (;;) {
        Text item("stale");
        RunError = 77;
        bool read = ReadItem(item);
        if (RunError == ErrorEndOfBlock) {
            REQUIRE(!read);
            REQUIRE(LengthOf(item) == 0);
            break;
        }
        REQUIRE(read);
        REQUIRE(RunError == 0);
        REQUIRE(readsLeft-- > 0);
        ++items;
        const std::string s = fuzz::Str(item);
        REQUIRE(s.find('\0') == std::string::npos);
        if (!block.wellFormed) {
            REQUIRE(whole.find(s) != std::string::npos);
            continue;
        }
        // Items come in order, each from inside one record, never from a tag or the end word.
        while (!s.empty() && record < block.records.size()) {
            size_t at = block.records[record].find(s, from);
            if (at != std::string::npos) {
                from = at + s.size();
                break;
            }
            ++record;
            from = 0;
        }
        REQUIRE(record < block.records.size());
    }
    // Each record yields at least one item before the reader may meet the end word.
    if (block.wellFormed) REQUIRE(items >= block.records.size());

    // Once at the end word, the reader stays there.
    for (int again = 0; again < 2; ++again) {
        Text item("stale");
        ReadItem(item);
        REQUIRE(RunError == ErrorEndOfBlock);
        REQUIRE(LengthOf(item) == 0);
    }
    RunError = 0;
    return 0;
}
