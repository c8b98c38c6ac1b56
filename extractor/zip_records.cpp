// zip_records.cpp: reads the ZIP records the extractor walks: the end record (with the Zip64 end
// record where it stands for one), the central directory entries with their part marks and Zip64
// values, and the local header in front of each entry's data.
#include "extractor/extractor.h"
#include "extractor/zip_format.h"

namespace {

// A Zip64 value that DOS holds: its high half 0.
bool Fits(const uint8_t* value) { return zip::Long(value + 4) == 0; }

// Each value of the end record: where it lies there and in the Zip64 end record, and whether it is
// a word there (else a long).
struct EndField {
    uint8_t at, zip64At;
    bool word;
};
constexpr EndField EndFields[] = {
    {zip::end::ThisDisk, zip::zip64end::ThisDisk, true},       {zip::end::DirectoryDisk, zip::zip64end::DirectoryDisk, true},
    {zip::end::DiskEntries, zip::zip64end::DiskEntries, true}, {zip::end::Entries, zip::zip64end::Entries, true},
    {zip::end::DirectorySize, zip::zip64end::DirectorySize, false}, {zip::end::DirectoryOffset, zip::zip64end::DirectoryOffset, false},
};

// The directory from the end record's values: it lies right in front of the records that end the
// archive (`recordsStart`), and its offset says where the archive starts. The values are in
// EndFields' order.
RecordCheck PlaceDirectory(const uint32_t (&values)[6], uint32_t recordsStart, EndRecord& end) {
    uint32_t diskEntries = values[2], entries = values[3], size = values[4], offset = values[5];
    if (values[0] != 0 || values[1] != 0) return RecordSplitPart;   // its directory on a disk of its own
    if (diskEntries != entries) return RecordDamaged;
    if (entries > 0xFFFF) return RecordTooLarge;
    if (size > recordsStart || offset > recordsStart - size) return RecordDamaged;
    end.entries = uint16_t(entries);
    end.directorySize = size;
    end.directoryStart = recordsStart - size;
    end.base = end.directoryStart - offset;   // 0 when the offsets already count from the file's start
    return RecordRead;
}

// The search for the end record from the back of the file: of the records met whose comment the
// file holds, the one whose comment reaches furthest (`record` the file's size while none is).
struct EndSearch {
    uint32_t record, reach;
};

// `window` holds `length` bytes of a file of `fileSize` bytes, from `windowStart` on: whether a
// record in it has a comment that reaches exactly to the end of the file, which `best` then holds.
bool SearchWindow(const uint8_t* window, uint16_t length, uint32_t windowStart, uint32_t fileSize, EndSearch& best) {
    using namespace zip;
    for (int32_t at = int32_t(length) - EndRecordSize; at >= 0; --at) {
        const uint8_t* record = window + at;
        uint32_t recordStart = windowStart + uint32_t(at), after = fileSize - recordStart - EndRecordSize;
        uint16_t comment = Word(record + end::CommentLength);
        if (Long(record) != EndSignature || comment > after) continue;
        uint32_t reach = recordStart + EndRecordSize + comment;
        if (reach > best.reach) best = {recordStart, reach};
        if (comment == after) return true;
    }
    return false;
}

}  // namespace

RecordCheck ReadEndRecords(const uint8_t* records, uint16_t before, uint32_t recordStart, EndRecord& end) {
    using namespace zip;
    const uint8_t* record = records + before;
    const uint8_t *zip64 = record - Zip64EndRecords, *locator = record - Zip64LocatorSize;
    end.commentStart = recordStart + EndRecordSize;
    end.commentLength = Word(record + end::CommentLength);
    // A Zip64 end record and its locator may stand in front, whether or not a field stands for them.
    bool hasZip64 = before >= Zip64EndRecords && Long(locator) == Zip64LocatorSignature;
    if (hasZip64) {
        if (Long(zip64) != Zip64EndSignature || Long(zip64 + zip64end::RecordSize) != Zip64EndSize - 12 ||
            !Fits(zip64 + zip64end::RecordSize))
            return RecordDamaged;
        if (Long(locator + locator::EndDisk) != 0 || Long(locator + locator::Disks) > 1) return RecordSplitPart;
        if (!Fits(locator + locator::EndOffset)) return RecordTooLarge;
    }
    // The end record's own values, the Zip64 record's where it holds FFFFh or FFFFFFFFh.
    uint32_t values[6];
    for (uint16_t i = 0; i < 6; ++i) {
        const EndField& field = EndFields[i];
        uint32_t value = field.word ? Word(record + field.at) : Long(record + field.at);
        if (value == (field.word ? uint32_t(Zip64Word) : Zip64Long)) {
            if (!hasZip64) return RecordDamaged;   // it stands for a Zip64 record that is not there
            // A disk number is 4 bytes wide there, every other value 8.
            const uint8_t* wide = zip64 + field.zip64At;
            if (field.zip64At > zip64end::DirectoryDisk && !Fits(wide)) return RecordTooLarge;
            value = Long(wide);
        }
        values[i] = value;
    }
    if (hasZip64 && values[5] + values[4] != Long(locator + locator::EndOffset)) return RecordDamaged;
    return PlaceDirectory(values, hasZip64 ? recordStart - Zip64EndRecords : recordStart, end);
}

RecordCheck FindEndRecords(ReadBytes read, uint32_t size, uint8_t* buffer, EndRecord& end) {
    using namespace zip;
    // The end record lies within the last 22 + 65,535 bytes (its comment may be that long): they are
    // read from the back a buffer at a time, each step overlapping the one before by a record's size
    // less a byte so that a record across their border is seen whole.
    constexpr uint32_t Span = uint32_t(EndRecordSize) + 0xFFFF;
    static_assert(Span > 0xFFFF, "formed in 32 bits, whatever an int holds");
    uint32_t lowest = size > Span ? size - Span : 0, top = size;
    EndSearch best = {size, 0};
    for (;;) {
        uint32_t start = top - lowest > RecordBufferSize ? top - RecordBufferSize : lowest;
        if (!read(start, buffer, uint16_t(top - start))) return RecordDamaged;
        if (SearchWindow(buffer, uint16_t(top - start), start, size, best) || start == lowest || top - start < EndRecordSize) break;
        top = start + EndRecordSize - 1;
    }
    // None reaching to the end, the one reaching furthest: bytes may follow an archive (bsdtar pads
    // to its blocks), which unzip passes over as well.
    if (best.record == size) return RecordDamaged;
    uint32_t record = best.record;
    // Read again with the Zip64 records that may lie in front of it.
    uint16_t before = record < Zip64EndRecords ? uint16_t(record) : Zip64EndRecords;
    if (!read(record - before, buffer, uint16_t(before + EndRecordSize))) return RecordDamaged;
    return ReadEndRecords(buffer, before, record, end);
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
