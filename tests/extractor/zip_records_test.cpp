// zip_records_test.cpp: the end record's reader given fewer bytes in front of the record than the
// Zip64 records take: it reads none of the bytes before those it was given, whatever lies there.
#include <gtest/gtest.h>

#include <string>

#include "extractor/extractor.h"
#include "extractor/zip_format.h"

namespace {

void Put(std::string& bytes, size_t at, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = char(value >> 8 * i);
}

// A Zip64 end record, its locator and the end record of an archive with an empty directory at the
// start of the file; the end record's offset is FFFFFFFFh (the Zip64 record's 0 stands for it) when
// `marked`, else 0 itself.
std::string Records(bool marked) {
    std::string bytes(Zip64EndRecords + zip::EndRecordSize, '\0');
    Put(bytes, 0, zip::Zip64EndSignature, 4);
    Put(bytes, zip::zip64end::RecordSize, zip::Zip64EndSize - 12, 4);
    size_t locator = zip::Zip64EndSize, end = Zip64EndRecords;
    Put(bytes, locator, zip::Zip64LocatorSignature, 4);
    Put(bytes, locator + zip::locator::Disks, 1, 4);
    Put(bytes, end, zip::EndSignature, 4);
    Put(bytes, end + zip::end::DirectoryOffset, marked ? zip::Zip64Long : 0, 4);
    return bytes;
}

TEST(EndRecordsTest, OnlyTheBytesInFrontThatItIsGivenAreRead) {
    const struct {
        const char* name;
        bool marked;
        uint16_t before;   // of the 76 bytes in front of the end record, those given
        RecordCheck check;
        uint32_t directoryStart;
    } cases[] = {
        {"all of the Zip64 records given", true, Zip64EndRecords, RecordRead, 0},
        {"the first byte of them not given", true, Zip64EndRecords - 1, RecordDamaged, 0},
        {"none given", true, 0, RecordDamaged, 0},
        // No value stands for a Zip64 one: the directory lies right in front of the end record.
        {"none given, no value marked", false, 0, RecordRead, Zip64EndRecords},
        {"all given, no value marked", false, Zip64EndRecords, RecordRead, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string records = Records(c.marked);
        EndRecord end{};
        const uint8_t* given = reinterpret_cast<const uint8_t*>(records.data()) + Zip64EndRecords - c.before;
        ASSERT_EQ(ReadEndRecords(given, c.before, Zip64EndRecords, end), c.check);
        if (c.check == RecordRead) {
            EXPECT_EQ(end.directoryStart, c.directoryStart);
            EXPECT_EQ(end.entries, 0u);
        }
    }
}

}  // namespace
