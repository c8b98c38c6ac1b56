// zip_writer.cpp: writes a disk's ZIP behind the extractor, in the records the extractor reads
// (extractor/zip_format.h), with offsets from the start of the whole file as `unzip` expects them.
#include <cstdio>

#include "extractor/zip_format.h"
#include "tools/qxconf/disks/pack.h"

namespace {

void Word(std::string& out, uint32_t value) {
    out += char(value & 0xFF);
    out += char(value >> 8 & 0xFF);
}

void Long(std::string& out, uint32_t value) {
    Word(out, value & 0xFFFF);
    Word(out, value >> 16);
}

uint16_t Method(const ZipEntry& entry) { return entry.deflated ? zip::MethodDeflated : zip::MethodStored; }

// The fields local and central headers share, from "version needed" to the name's length.
void Common(std::string& out, const ZipEntry& entry) {
    Word(out, zip::NeededVersion);
    Word(out, 0);   // flags: sizes and CRC stand in the headers
    Word(out, Method(entry));
    Word(out, entry.time);
    Word(out, entry.date);
    Long(out, entry.crc);
    Long(out, uint32_t(entry.data.size()));
    Long(out, entry.size);
    Word(out, uint32_t(entry.name.size()));
}

}  // namespace

uintmax_t ZipEntryBytes(size_t nameLength, size_t dataLength, bool isPart) {
    return zip::LocalHeaderSize + zip::CentralHeaderSize + 2 * nameLength + dataLength + (isPart ? 4 + zip::PartMarkSize : 0);
}

std::string ReleaseComment(const std::string& identity, size_t disk, size_t count) {
    char numbers[zip::release::Size + 1];
    std::snprintf(numbers, sizeof numbers, "%s%04zu%s%04zu", zip::release::DiskWord, disk, zip::release::OfWord, count);
    return zip::ReleaseTag + identity + numbers;
}

std::string ZipArchive(const std::string& prefix, const std::vector<ZipEntry>& entries, const std::string& comment) {
    std::string out = prefix, directory;
    for (const ZipEntry& entry : entries) {
        uint32_t local = uint32_t(out.size());
        Long(out, zip::LocalSignature);
        Common(out, entry);
        Word(out, 0);   // no extra field here: the part mark is read from the central directory
        out += entry.name;
        out += entry.data;

        Long(directory, zip::CentralSignature);
        Word(directory, zip::MadeByDos);
        Common(directory, entry);
        Word(directory, entry.isPart ? 4 + zip::PartMarkSize : 0);
        Word(directory, 0);   // comment
        Word(directory, 0);   // disk
        Word(directory, 0);   // internal attributes
        Long(directory, entry.attributes);
        Long(directory, local);
        directory += entry.name;
        if (entry.isPart) {
            Word(directory, zip::PartMarkId);
            Word(directory, zip::PartMarkSize);
            Long(directory, entry.partOffset);
            Long(directory, entry.wholeSize);
            Long(directory, entry.crcBefore);
            Long(directory, entry.crcThrough);
        }
    }
    uint32_t start = uint32_t(out.size());
    out += directory;
    Long(out, zip::EndSignature);
    Word(out, 0);
    Word(out, 0);
    Word(out, uint32_t(entries.size()));
    Word(out, uint32_t(entries.size()));
    Long(out, uint32_t(directory.size()));
    Long(out, start);
    Word(out, uint32_t(comment.size()));
    return out + comment;
}
