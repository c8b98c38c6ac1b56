// pack.h: the product folder packed for the extractor: one ZIP per disk behind a copy of the
// extractor, files compressed with libdeflate and split where a disk ends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One entry of a disk's ZIP: a directory, a whole file, or one part of a file split across disks.
struct ZipEntry {
    std::string name;   // '/'-separated; a directory's ends in '/'
    std::string data;   // as stored: deflated or not
    bool deflated = false;
    uint32_t crc = 0, size = 0;
    uint16_t time = 0, date = 0;
    uint8_t attributes = 0;
    bool isPart = false;
    uint32_t partOffset = 0, wholeSize = 0;
};

// The bytes an entry adds to the archive: local header, central header, name twice, data, mark.
uintmax_t ZipEntryBytes(size_t nameLength, size_t dataLength, bool isPart);
constexpr uintmax_t ZipEndBytes = 22;
// `prefix` (the extractor) followed by the ZIP of `entries`, its offsets counted from the file's start.
std::string ZipArchive(const std::string& prefix, const std::vector<ZipEntry>& entries);

// One folder that the installation fills: its files' sizes and how many subfolders it holds.
struct ProductFolder {
    std::vector<uintmax_t> fileSizes;
    size_t subfolders = 0;
};

struct PackedProduct {
    std::vector<std::string> archives;                // each disk's archive program
    std::vector<std::vector<std::string>> contents;   // each disk's entry names, a part marked by its range
    std::vector<ProductFolder> folders;               // the target directory first
    uintmax_t bytes = 0;                              // the product's unpacked size
};

// The space on each disk for its archive program, in whole clusters' bytes.
struct DiskRoom {
    uintmax_t first;   // beside INSTALL.COM
    uintmax_t later;
};

// Packs every file and folder below `folder` (DOS names only) onto as few disks as the room
// allows, in name order, splitting the file a disk ends in. Refuses what cannot be packed.
PackedProduct PackProduct(const std::string& folder, const std::string& extractor, const DiskRoom& room);
