// rules_test.cpp: the shared rules over plain bytes, as the installer reads its fields with them:
// the disk count and each disk's number, the programs the interpreter runs, the bytes a field holds
// and the default path.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "rules/answer_numbers.h"
#include "rules/archive_name.h"
#include "rules/target_path.h"
#include "tests/answer_cases.h"

namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

class RulesTest : public harness::SimTest {};

// The count the installation run takes from the field, and the digits behind the last disk's
// archive (values_test runs qxconf's show over the same table).
TEST_F(RulesTest, TheDiskCountAndItsNumbersAsTheRunReadsThem) {
    for (const answer_cases::DiskCountCase& c : answer_cases::DiskCounts()) {
        SCOPED_TRACE("DiskCount=" + c.value);
        int16_t disks = DiskCountOf(ParseNumber(Text(c.value.data(), uint16_t(c.value.size()))));
        EXPECT_EQ(disks, c.disks);
        if (disks < 1) continue;
        uint8_t digits[LongestDiskNumber];
        uint16_t count = DiskNumberDigits(disks, disks, digits);
        EXPECT_EQ("DATA" + std::string(reinterpret_cast<const char*>(digits), count), c.last);
    }
}

TEST(SharedRules, EachDiskNumberInDecimalBehindTheNameOfSeveral) {
    const struct {
        int16_t disk, disks;
        std::string digits;
    } cases[] = {
        {1, 1, ""}, {1, 0, ""}, {1, -3, ""}, {1, 2, "1"}, {9, 10, "9"}, {10, 10, "10"}, {100, 200, "100"}, {32767, 32767, "32767"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.disk) + " of " + std::to_string(c.disks));
        uint8_t digits[LongestDiskNumber];
        uint16_t count = DiskNumberDigits(c.disk, c.disks, digits);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(digits), count), c.digits);
    }
}

TEST(SharedRules, TheProgramsTheInterpreterRunsInItsOrder) {
    EXPECT_STREQ(ProgramExtensions[0], ".COM");   // a name without an extension is tried as these, in turn
    EXPECT_STREQ(ProgramExtensions[1], ".EXE");
    EXPECT_STREQ(ProgramExtensions[BatchExtension], ".BAT");
    const struct {
        std::string name;
        uint8_t extension;
    } cases[] = {
        {"A:\\DATA.COM", 0}, {"DATA.EXE", 1}, {"A:\\SETUP.BAT", BatchExtension}, {".BAT", BatchExtension},
        {"DATA.TXT", ProgramExtensionCount}, {"DATA", ProgramExtensionCount}, {"BAT", ProgramExtensionCount},
        {"DATA.BA", ProgramExtensionCount}, {"DATA.BATX", ProgramExtensionCount}, {"DATACOM", ProgramExtensionCount},
        {"", ProgramExtensionCount},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramExtensionOf(Bytes(c.name), uint16_t(c.name.size())), c.extension) << c.name;
}

TEST(SharedRules, TheBytesAFieldHolds) {
    const struct {
        uint8_t byte;
        StoreFault fault;
    } cases[] = {
        {0x00, StoreFault::Control}, {0x0D, StoreFault::Control}, {0x1F, StoreFault::Control}, {0x20, StoreFault::None},
        {'"', StoreFault::Quote},    {'A', StoreFault::None},      {0x7E, StoreFault::None},    {0x7F, StoreFault::Control},
        {0x80, StoreFault::None},    {0xB2, StoreFault::None},     {0xB3, StoreFault::Separator}, {0xB4, StoreFault::None},
        {0xFF, StoreFault::None},
    };
    for (const auto& c : cases) EXPECT_EQ(StoredByteFault(c.byte), c.fault) << int(c.byte);
}

// The empty default offers nothing to edit; any other is a target path the run takes.
TEST(SharedRules, TheDefaultPathIsEmptyOrATargetPath) {
    const struct {
        std::string path;
        PathFault fault;
    } cases[] = {
        {"", PathFault::None}, {"C:\\QX", PathFault::None}, {"C:QX", PathFault::Form}, {"C:\\CON", PathFault::DeviceName},
        {"C:\\", PathFault::None}, {"C:\\" + std::string(63, 'A'), PathFault::NameShape},
    };
    for (const auto& c : cases) EXPECT_EQ(DefaultPathFault(Bytes(c.path), uint16_t(c.path.size()), CommandTextLimit), c.fault) << c.path;
}

}  // namespace
