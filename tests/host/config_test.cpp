// The configuration block: reading items, the split into fields, the colours, the composition.
#include "harness.h"

namespace {

std::string Str(const Text& t) { return std::string(reinterpret_cast<const char*>(t.Bytes()), LengthOf(t)); }
Text Bytes(const std::string& s) { return Text(s.data(), uint16_t(s.size())); }
const std::string Sep = "\xB3";

class ConfigTest : public harness::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        for (Text& f : Config.field) ReleaseText(f);
    }
    std::vector<std::string> ReadAll(const std::string& block, int reads) {
        source = block;
        UseItemSource(reinterpret_cast<const uint8_t*>(source.data()), uint16_t(source.size()));
        std::vector<std::string> items;
        for (int i = 0; i < reads; ++i) {
            Text item;
            bool read = ReadItem(item);
            items.push_back(!read ? (RunError == ErrorEndOfBlock ? "<end>" : "<no item, no end>") : Str(item));
        }
        return items;
    }
    std::string source;
};

TEST_F(ConfigTest, DeliveredBlockLoadsTheDefaults) {
    UseItemSource(ConfigBlock, ConfigBlockSize);
    Text marker, area;
    ReadItem(marker);
    ReadItem(area);
    EXPECT_EQ(Str(marker), "PatchLocation");
    EXPECT_EQ(LengthOf(area), 130);
    EXPECT_EQ(Str(area).substr(120), "1234567890");

    LoadEmbeddedConfig();
    const char* defaults[FieldCount] = {"Type GO (and press ENTER) to start...", "1", "", "Y", "QXPACKS.EXE",
                                        "500000", "", "31", "14", "C:\\QX"};
    for (int f = 0; f < FieldCount; ++f) EXPECT_EQ(Str(Config.field[f]), defaults[f]) << "field " << f + 1;
    EXPECT_EQ(ScreenAttribute, 31);
    EXPECT_EQ(BoxAttribute, 14);
}

TEST_F(ConfigTest, DeliveredBlockHasItsFixedLayout) {
    std::string block(reinterpret_cast<char*>(ConfigBlock), ConfigBlockSize);
    EXPECT_EQ(block.substr(0, 4), "\x5D\x08 \"");
    EXPECT_EQ(block.substr(17, 6), std::string("\"\0\x5E\x08 \"", 6));
    EXPECT_EQ(block.substr(ConfigAreaOffset + ConfigAreaSize), std::string("\"\0\xFF\xFF", 4));
    std::string text = block.substr(ConfigAreaOffset, ConfigTextSize);
    EXPECT_EQ(text.find_last_of(Sep), 74u);
    EXPECT_EQ(text.substr(75), std::string(45, ' '));
}

TEST_F(ConfigTest, ReadItemFollowsQuotesCommasAndRecordEnds) {
    std::string block = std::string("\x01\x00", 2) + "a, \"b,c\" x," + std::string("\0", 1) +
                        std::string("\x02\x00", 2) + "  " + std::string("\0", 1) +
                        std::string("\x03\x00", 2) + " z  " + std::string("\0\xFF\xFF", 3);
    EXPECT_EQ(ReadAll(block, 7), (std::vector<std::string>{"a", "b,c", "", "", "z", "<end>", "<end>"}));
}

TEST_F(ConfigTest, ReadItemStaysInsideTheBlock) {
    // A quote that never closes runs to the end of its record; the next read starts the next record.
    std::string unclosed = std::string("\x01\x00", 2) + "\"ab" + std::string("\0", 1) + std::string("\x02\x00", 2) +
                           "next" + std::string("\0\xFF\xFF", 3);
    EXPECT_EQ(ReadAll(unclosed, 3), (std::vector<std::string>{"ab", "next", "<end>"}));
    // A block cut short ends its record and then the block, without reading beyond it.
    std::string cut = std::string("\x01\x00", 2) + "abc,\"de";
    EXPECT_EQ(ReadAll(cut, 4), (std::vector<std::string>{"abc", "de", "<end>", "<end>"}));
    EXPECT_EQ(ReadAll("", 1), (std::vector<std::string>{"<end>"}));
}

TEST_F(ConfigTest, SplitFillsFieldsFromSeparators) {
    SplitConfig(Bytes("A" + Sep + "B" + Sep), Config);
    EXPECT_EQ(Str(Config[CompletionMessage]), "A");
    EXPECT_EQ(Str(Config[DiskCount]), "B");
    EXPECT_EQ(Str(Config[DefaultPath]), "");

    for (Text& f : Config.field) ReleaseText(f);
    SplitConfig(Bytes("A" + Sep + "B"), Config);
    EXPECT_EQ(Str(Config[CompletionMessage]), "A");
    EXPECT_EQ(Str(Config[DiskCount]), "");

    std::string twelve;
    for (int i = 1; i <= 12; ++i) twelve += std::to_string(i) + Sep;
    SplitConfig(Bytes(twelve), Config);
    EXPECT_EQ(Str(Config[CompletionMessage]), "1");
    EXPECT_EQ(Str(Config[DefaultPath]), "10");
}

TEST_F(ConfigTest, ColoursOfZeroOrNoNumberAreGrey) {
    struct Case { std::string colour; int16_t attribute; } cases[] = {
        {"0", 7}, {"", 7}, {"blue", 7}, {"256", 256}, {"31", 31}, {"7", 7},
    };
    for (const Case& c : cases) {
        std::string fields;
        for (int f = 0; f < FieldCount; ++f) fields += (f == ScreenColor || f == HiliteColor ? c.colour : "") + Sep;
        std::string block = std::string("\x5D\x08", 2) + " \"PatchLocation\"" + std::string("\0\x5E\x08", 3) + " \"" +
                            fields + "\"" + std::string("\0\xFF\xFF", 3);
        source = block;
        UseConfig(LoadConfig(reinterpret_cast<const uint8_t*>(source.data()), uint16_t(source.size())));
        EXPECT_EQ(ScreenAttribute, c.attribute) << c.colour;
        EXPECT_EQ(BoxAttribute, c.attribute) << c.colour;
    }
}

TEST_F(ConfigTest, ComposeUpperCasesAllButTheMessageAndPadsTo120) {
    std::string empty = Str(ComposeConfig(Config));
    std::string tenSeparators;
    for (int i = 0; i < 10; ++i) tenSeparators += Sep;
    EXPECT_EQ(empty, tenSeparators + std::string(110, ' '));

    Config[CompletionMessage] = Text("Done.");
    Config[DefaultPath] = Text("c:\\apps");
    Config[StuffText] = Text("cd \\apps");
    std::string composed = Str(ComposeConfig(Config));
    EXPECT_EQ(composed.size(), 120u);
    EXPECT_EQ(composed.substr(0, 6), "Done." + Sep);
    EXPECT_NE(composed.find(Sep + "CD \\APPS" + Sep), std::string::npos);
    EXPECT_NE(composed.find(Sep + "C:\\APPS" + Sep), std::string::npos);

    Config[CompletionMessage] = Text(std::string(115 - 7 - 8, 'm').c_str());   // fields add up to 115
    EXPECT_EQ(LengthOf(ComposeConfig(Config)), 125);
}

}  // namespace
