// zip_records.cpp: reads the ZIP records the extractor walks: the end record (with the Zip64 end
// record where it stands for one), the central directory entries with their part marks and Zip64
// values, and the local header in front of each entry's data.
#include "extractor/extractor.h"
#include "extractor/zip_format.h"

namespace {

// The directory from the end record's values: it lies right in front of the records that end the
// archive (`recordsStart`), and its offset says where the archive starts.
RecordCheck PlaceDirectory(uint32_t disks, uint32_t diskEntries, uint32_t entries, uint32_t size, uint32_t offset,
                           uint32_t recordsStart, EndRecord& end) {
    if (disks != 0 || diskEntries != entries) return RecordDamaged;   // a multi-volume ZIP of another kind
    if (entries > 0xFFFF) return RecordTooLarge;
    if (size > recordsStart || offset > recordsStart - size) return RecordDamaged;
    end.entries = uint16_t(entries);
    end.directorySize = size;
    end.directoryStart = recordsStart - size;
    end.base = end.directoryStart - offset;   // 0 when the offsets already count from the file's start
    return RecordRead;
}

// A Zip64 value that DOS holds: its high half 0.
bool Fits(const uint8_t* value) { return zip::Long(value + 4) == 0; }

// The Zip64 end record right in front of its locator, which names it where the directory ends.
RecordCheck ReadZip64End(const uint8_t* record, const uint8_t* locator, uint32_t recordStart, EndRecord& end) {
    using namespace zip;
    if (Long(record) != Zip64EndSignature || Long(locator) != Zip64LocatorSignature ||
        Long(record + zip64end::RecordSize) != Zip64EndSize - 12 || !Fits(record + zip64end::RecordSize) ||
        Long(locator + locator::EndDisk) != 0 || Long(locator + locator::Disks) > 1)
        return RecordDamaged;
    const uint8_t *size = record + zip64end::DirectorySize, *offset = record + zip64end::DirectoryOffset;
    const uint8_t *entries = record + zip64end::Entries, *diskEntries = record + zip64end::DiskEntries;
    if (!Fits(size) || !Fits(offset) || !Fits(entries) || !Fits(diskEntries) || !Fits(locator + locator::EndOffset))
        return RecordTooLarge;
    if (Long(offset) + Long(size) != Long(locator + locator::EndOffset)) return RecordDamaged;
    return PlaceDirectory(Long(record + zip64end::ThisDisk) | Long(record + zip64end::DirectoryDisk), Long(diskEntries),
                          Long(entries), Long(size), Long(offset), recordStart, end);
}

}  // namespace

int32_t FindEndRecord(const uint8_t* window, uint16_t length, uint32_t windowStart, uint32_t fileSize) {
    using namespace zip;
    // From the back: the record whose comment reaches exactly to the end of the file.
    for (int32_t at = int32_t(length) - EndRecordSize; at >= 0; --at) {
        const uint8_t* record = window + at;
        uint32_t recordStart = windowStart + uint32_t(at);
        if (Long(record) == EndSignature && fileSize - recordStart - EndRecordSize == Word(record + end::CommentLength)) return at;
    }
    return -1;
}

RecordCheck ReadEndRecords(const uint8_t* records, uint16_t before, uint32_t recordStart, EndRecord& end) {
    using namespace zip;
    const uint8_t* record = records + before;
    end.commentStart = recordStart + EndRecordSize;
    end.commentLength = Word(record + end::CommentLength);
    uint16_t diskEntries = Word(record + end::DiskEntries), entries = Word(record + end::Entries);
    uint32_t size = Long(record + end::DirectorySize), offset = Long(record + end::DirectoryOffset);
    if (diskEntries != Zip64Word && entries != Zip64Word && size != Zip64Long && offset != Zip64Long)
        return PlaceDirectory(uint32_t(Word(record + end::ThisDisk) | Word(record + end::DirectoryDisk)), diskEntries, entries,
                              size, offset, recordStart, end);
    if (before < Zip64EndRecords) return RecordDamaged;
    return ReadZip64End(record - Zip64EndRecords, record - Zip64LocatorSize, recordStart - Zip64EndRecords, end);
}

bool ReadEntryRecord(const uint8_t* header, EntryRecord& entry) {
    using namespace zip;
    if (Long(header) != CentralSignature) return false;
    entry.flags = Word(header + central::Flags);
    entry.method = Word(header + central::Method);
    entry.time = Word(header + central::Time);
    entry.date = Word(header + central::Date);
    entry.startCrc = 0;
    entry.crc = Long(header + central::Crc);
    entry.packedSize = Long(header + central::PackedSize);
    entry.size = Long(header + central::Size);
    entry.nameLength = Word(header + central::NameLength);
    entry.extraLength = Word(header + central::ExtraLength);
    entry.commentLength = Word(header + central::CommentLength);
    entry.attributes = header[central::ExternalAttributes];
    entry.localHeader = Long(header + central::LocalOffset);
    entry.isPart = false;
    entry.partOffset = 0;
    return true;
}

namespace {

// The Zip64 extra field's `size` bytes at `at`: a 64-bit value for each of the header's fields that
// stands for one, in their order.
RecordCheck ReadZip64Field(ReadBytes read, uint32_t at, uint16_t size, EntryRecord& entry) {
    using namespace zip;
    uint32_t* const wide[] = {&entry.size, &entry.packedSize, &entry.localHeader};
    uint8_t value[8];
    for (uint32_t* field : wide) {
        if (*field != Zip64Long) continue;
        if (size < sizeof value || !read(at, value, sizeof value)) return RecordDamaged;
        if (!Fits(value)) return RecordTooLarge;
        *field = Long(value);
        at += sizeof value;
        size = uint16_t(size - sizeof value);
    }
    return RecordRead;
}

}  // namespace

RecordCheck ReadExtraFields(ReadBytes read, uint32_t at, uint16_t length, uint32_t base, EntryRecord& entry) {
    using namespace zip;
    uint8_t field[4 + PartMarkSize];
    for (uint32_t end = at + length; end - at >= 4; at += 4 + uint32_t(Word(field + 2))) {
        if (!read(at, field, 4)) return RecordDamaged;
        uint16_t id = Word(field), size = Word(field + 2);
        if (size > end - at - 4) break;   // a damaged field of another tool: not ours to judge
        if (id == Zip64FieldId) {
            RecordCheck wide = ReadZip64Field(read, at + 4, size, entry);
            if (wide != RecordRead) return wide;
        } else if (id == PartMarkId) {
            if (size != PartMarkSize || !read(at, field, sizeof field)) return RecordDamaged;
            entry.isPart = true;
            entry.partOffset = Long(field + part::Offset);
            entry.wholeSize = Long(field + part::WholeSize);
            entry.startCrc = Long(field + part::CrcBefore);
            entry.crc = Long(field + part::CrcThrough);
        }
    }
    if (!entry.isPart) entry.wholeSize = entry.size;
    if (entry.partOffset > entry.wholeSize || entry.size > entry.wholeSize - entry.partOffset) return RecordDamaged;
    entry.localHeader += base;
    return entry.localHeader >= base ? RecordRead : RecordDamaged;
}

// The same `count` bytes at `a` and `b`.
static bool Same(const uint8_t* a, const char* b, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i)
        if (a[i] != uint8_t(b[i])) return false;
    return true;
}

bool ReadReleaseMark(const uint8_t* comment, uint16_t length, ReleaseMark& release) {
    using namespace zip::release;
    if (length != Size || !Same(comment, zip::ReleaseTag, Identity)) return false;
    for (uint16_t i = 0; i < IdentityLength; ++i) release.identity[i] = comment[Identity + i];
    release.first = Same(comment + Disk, "0001", NumberLength);
    release.last = Same(comment + Disk, reinterpret_cast<const char*>(comment + Count), NumberLength);
    return true;
}

EntryProblem ProblemOf(const EntryRecord& entry) {
    if (entry.flags & zip::FlagEncrypted) return EntryEncrypted;
    if (entry.method != zip::MethodStored && entry.method != zip::MethodDeflated) return EntryUnknownMethod;
    if (entry.method == zip::MethodStored && entry.packedSize != entry.size) return EntryBadSizes;
    return EntrySupported;
}

bool LocalDataStart(const uint8_t* localHeader, uint32_t at, uint32_t& dataStart) {
    using namespace zip;
    if (Long(localHeader) != LocalSignature) return false;
    dataStart = at + LocalHeaderSize + Word(localHeader + local::NameLength) + Word(localHeader + local::ExtraLength);
    return dataStart > at;
}
