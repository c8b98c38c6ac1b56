// The built INSTALL.COM: a header DOS accepts, one segment, the configuration block where setup finds it.
// The file is packed (tools/dos_pack): its stub restores the linked image, which the DOSBox tests run.
#include "harness.h"

namespace {

uint16_t WordAt(const std::string& file, size_t at) {
    return uint16_t(uint8_t(file[at]) | uint8_t(file[at + 1]) << 8);
}

TEST(BuiltProgram, HeaderAgreesWithTheFile) {
    std::string file = harness::BuiltProgram();
    ASSERT_GT(file.size(), 512u);
    EXPECT_EQ(file.substr(0, 2), "MZ");
    uint16_t lastPage = WordAt(file, 2), pages = WordAt(file, 4);
    EXPECT_EQ(pages, (file.size() + 511) / 512);
    EXPECT_EQ(lastPage, file.size() % 512);
    EXPECT_EQ(WordAt(file, 6), 0) << "no relocations";
    uint16_t headerParagraphs = WordAt(file, 8);
    uint32_t image = uint32_t(file.size()) - headerParagraphs * 16u;
    uint32_t memory = image + WordAt(file, 0x0A) * 16u;
    EXPECT_LE(memory, 0x10000u) << "code, data and stack share one segment";
    EXPECT_EQ(WordAt(file, 0x0E), 0) << "stack in the program's segment";
    EXPECT_LE(WordAt(file, 0x10), memory);
    EXPECT_GE(WordAt(file, 0x10), image);
    EXPECT_LT(WordAt(file, 0x14), image) << "entry inside the image";
}

TEST(BuiltProgram, CarriesTheDeliveredBlockNearItsEnd) {
    std::string file = harness::BuiltProgram();
    harness::LoadDeliveredImage();
    std::string block(reinterpret_cast<char*>(ConfigBlock), ConfigBlockSize);
    size_t at = file.find(block);
    ASSERT_NE(at, std::string::npos);
    EXPECT_GE(at, file.size() - 2000);
    EXPECT_EQ(at, file.size() - 2000) << "the block starts the window, so that setup reads little of it";
    size_t marker = file.find("PatchLocation");
    EXPECT_EQ(marker, at + 4);
    EXPECT_EQ(file.find("PatchLocation", marker + 1), std::string::npos) << "the marker stands whole only once";
}

}  // namespace
