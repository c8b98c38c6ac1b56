// zip_records.cpp: reads the ZIP records the extractor walks: the end record, the central
// directory entries with their part marks, and the local header in front of each entry's data.
#include "extractor/extractor.h"
#include "extractor/zip_format.h"

bool FindEndRecord(const uint8_t* window, uint16_t length, uint32_t windowStart, uint32_t fileSize, EndRecord& end) {
    using namespace zip;
    // From the back: the record whose comment reaches exactly to the end of the file.
    for (int32_t at = int32_t(length) - EndRecordSize; at >= 0; --at) {
        const uint8_t* record = window + at;
        uint32_t recordStart = windowStart + uint32_t(at);
        if (Long(record) != EndSignature || fileSize - recordStart - EndRecordSize != Word(record + end::CommentLength)) continue;
        if (Word(record + end::ThisDisk) != 0 || Word(record + end::DirectoryDisk) != 0 ||
            Word(record + end::DiskEntries) != Word(record + end::Entries))
            return false;   // a multi-volume ZIP of another kind
        uint32_t size = Long(record + end::DirectorySize), offset = Long(record + end::DirectoryOffset);
        if (size > recordStart || offset > recordStart - size) return false;
        end.entries = Word(record + end::Entries);
        end.directorySize = size;
        end.directoryStart = recordStart - size;
        end.base = end.directoryStart - offset;   // 0 when the offsets already count from the file's start
        end.commentStart = recordStart + EndRecordSize;
        end.commentLength = Word(record + end::CommentLength);
        return true;
    }
    return false;
}

bool ReadEntryRecord(const uint8_t* header, uint32_t base, EntryRecord& entry) {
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
    entry.localHeader = base + Long(header + central::LocalOffset);
    entry.isPart = false;
    entry.partOffset = 0;
    entry.wholeSize = entry.size;
    return entry.localHeader >= base;
}

bool ReadPartMark(ReadBytes read, uint32_t at, uint16_t length, EntryRecord& entry) {
    using namespace zip;
    uint8_t field[4 + PartMarkSize];
    for (uint32_t end = at + length; end - at >= 4;) {
        if (!read(at, field, 4)) return false;
        uint16_t id = Word(field), size = Word(field + 2);
        if (size > end - at - 4) return true;   // a damaged field of another tool: not ours to judge
        if (id == PartMarkId) {
            if (size != PartMarkSize || !read(at, field, sizeof field)) return false;
            entry.isPart = true;
            entry.partOffset = Long(field + part::Offset);
            entry.wholeSize = Long(field + part::WholeSize);
            entry.startCrc = Long(field + part::CrcBefore);
            entry.crc = Long(field + part::CrcThrough);
            return entry.partOffset <= entry.wholeSize && entry.size <= entry.wholeSize - entry.partOffset;
        }
        at += 4 + size;
    }
    return true;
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
