// Fuzz target: LoadConfig over arbitrary blocks: the fields against the configuration text it read.
#include "fuzz.h"

namespace {

void ReleaseFields() {
    for (Text& f : Config.field) ReleaseText(f);
}

int16_t AttributeFrom(const Text& colour) {
    int16_t low = int16_t(ParseNumber(colour));
    return low == 0 ? 7 : low;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RequireEmptyTextSpace();
    fuzz::Block block = fuzz::MakeBlock(data, size);

    // The configuration text is the second item, as the reader gives it.
    UseItemSource(block.bytes.data(), uint16_t(block.bytes.size()));
    std::string configText;
    {
        Text marker, text;
        ReadItem(marker);
        ReadItem(text);
        configText = fuzz::Str(text);
    }

    RunError = 0;
    UseConfig(LoadConfig(block.bytes.data(), uint16_t(block.bytes.size())));
    // A text space too small for the text and its fields at once cuts the fields to what fits.
    const bool cut = RunError == ErrorTextSpace;

    // Fields 1 to n joined by separators are the text up to its n-th separator; the rest are empty.
    size_t at = 0;
    for (int f = 0; f < FieldCount; ++f) {
        const std::string field = fuzz::Str(Config.field[f]);
        REQUIRE(field.find(char(FieldSeparator)) == std::string::npos);
        size_t separator = configText.find(char(FieldSeparator), at);
        if (separator == std::string::npos) {
            REQUIRE(field.empty());
            continue;
        }
        REQUIRE(field.size() <= separator - at && configText.compare(at, field.size(), field) == 0);
        if (!cut) REQUIRE(field.size() == separator - at);
        at = separator + 1;
    }
    REQUIRE(ScreenAttribute == AttributeFrom(Config[ScreenColor]));
    REQUIRE(BoxAttribute == AttributeFrom(Config[HiliteColor]));
    REQUIRE(ScreenAttribute != 0 && BoxAttribute != 0);

    ReleaseFields();
    RunError = 0;
    return 0;
}
