// pack.cpp: packs the product folder for the extractor: walks it in name order, deflates each file
// with libdeflate at its highest level, and fills each disk's archive to the space the disk has,
// splitting the file a disk ends in.
#include <libdeflate.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "extractor/extractor.h"
#include "extractor/zip_format.h"
#include "tools/qxconf/disks/exclude.h"
#include "tools/qxconf/disks/pack.h"
#include "tools/qxconf/qxconf.h"
#include "tools/qxconf/support/dates.h"

namespace {

namespace fs = std::filesystem;

// A part shorter than this is not worth its headers: the file goes to the next disk instead.
constexpr uintmax_t SmallestPart = 2048;


struct Item {
    std::string source;
    std::string name;   // in the archive
    bool directory;
    uint16_t time, date;
    uint8_t attributes;
    time_t modified;
};

// Files first, then subfolders, each in name order; every name checked as the extractor will.
void Walk(const fs::path& root, const fs::path& folder, const std::string& prefix, const std::vector<std::string>& exclude,
          std::vector<Item>& items, std::vector<TargetFolder>& folders, std::vector<std::string>& problems) {
    std::vector<std::pair<Item, uintmax_t>> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::string source = entry.path().string();
        if (Excluded(entry.path().lexically_relative(root).generic_string(), exclude)) continue;
        if (std::string outside = LinkOutside(source, root.string()); !outside.empty()) {
            problems.push_back(outside);
            continue;
        }
        bool directory = entry.is_directory();
        if (!directory && !entry.is_regular_file()) {
            problems.push_back(source + " is neither a file nor a folder");
            continue;
        }
        std::string nameProblem = DosNameProblem(entry.path().filename().string());
        if (!nameProblem.empty()) {
            problems.push_back(source + " " + nameProblem);
            continue;
        }
        // Its folders' names are taken already: what the extractor may still refuse is the depth.
        std::string name = prefix + entry.path().filename().string() + (directory ? "/" : "");
        char path[LongestPath + 1];
        bool isDirectory;
        NameProblem problem = DosPathOf(reinterpret_cast<const uint8_t*>(name.data()), uint16_t(std::min<size_t>(name.size(), 0xFFFF)), path, isDirectory);
        if (problem != NameAccepted) {
            problems.push_back(source + (problem == NameTooLong ? " is deeper than the 63 characters of a DOS path" : " is refused by the extractor"));
            continue;
        }
        if (InExtractorsOwnPlace(path)) {
            problems.push_back(source + " is named as one the extractor writes beside the files it unpacks, or lies in a folder of such a name; rename it");
            continue;
        }
        struct stat status;
        if (stat(source.c_str(), &status) != 0) {   // gone since the listing, or out of the system's reach
            problems.push_back(source + ": " + std::strerror(errno));
            continue;
        }
        Item item{source, std::string(path), directory, 0, 0, uint8_t(directory ? zip::AttributeDirectory : 0x20), ClampedDate(status.st_mtime)};
        std::replace(item.name.begin(), item.name.end(), '\\', '/');
        if (directory) item.name += '/';
        if (!directory && !(status.st_mode & S_IWUSR)) item.attributes |= 0x01;   // read-only
        DosStamp(item.modified, item.time, item.date);
        found.emplace_back(item, directory ? 0 : entry.file_size());
    }
    if (error) problems.push_back(folder.string() + ": " + error.message());
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::make_pair(a.first.directory, a.first.name) < std::make_pair(b.first.directory, b.first.name);
    });
    for (size_t i = 1; i < found.size(); ++i) {
        std::string a = found[i - 1].first.name, b = found[i].first.name;
        if (a.back() == '/') a.pop_back();
        if (b.back() == '/') b.pop_back();
        if (a == b) problems.push_back(found[i - 1].first.source + " and " + found[i].first.source + " are the same DOS name");
    }
    size_t index = folders.size();
    folders.emplace_back();
    for (const auto& [item, size] : found) {
        items.push_back(item);
        if (!item.directory) {
            folders[index].fileSizes.push_back(size);
            continue;
        }
        ++folders[index].subfolders;
        Walk(root, item.source, item.name, exclude, items, folders, problems);
    }
}

class Compressor {
public:
    Compressor() : compressor_(libdeflate_alloc_compressor(12)) {
        if (!compressor_) throw std::bad_alloc();
    }
    ~Compressor() { libdeflate_free_compressor(compressor_); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // The entry for bytes [offset, offset + count) of `file`: deflated, or stored where that is no smaller.
    ZipEntry Pack(const Item& item, const std::string& file, size_t offset, size_t count) {
        ZipEntry entry;
        entry.name = item.name;
        entry.time = item.time;
        entry.date = item.date;
        entry.attributes = item.attributes;
        entry.size = uint32_t(count);
        entry.crc = 0;
        for (size_t at = offset; at < offset + count; at += 0xFFFF)
            entry.crc = UpdateCrc(entry.crc, reinterpret_cast<const uint8_t*>(file.data() + at), uint16_t(std::min<size_t>(0xFFFF, offset + count - at)));
        std::string deflated(libdeflate_deflate_compress_bound(compressor_, count), '\0');
        deflated.resize(libdeflate_deflate_compress(compressor_, file.data() + offset, count, deflated.data(), deflated.size()));
        entry.deflated = !deflated.empty() && deflated.size() < count;
        entry.data = entry.deflated ? deflated : file.substr(offset, count);
        return entry;
    }

private:
    libdeflate_compressor* compressor_;
};

class Planner {
public:
    Planner(const std::string& extractor, const DiskRoom& room, const PackProgress& progress, uintmax_t total)
        : extractor_(extractor), room_(room), progress_(progress), total_(total) {
        NewDisk();
    }

    void AddDirectory(const Item& item) {
        ZipEntry entry;
        entry.name = item.name;
        entry.time = item.time;
        entry.date = item.date;
        entry.attributes = item.attributes;
        if (ZipEntryBytes(entry.name.size(), 0, false) > left_) NewDisk();
        Add(entry, entry.name);
    }

    void AddFile(const Item& item) {
        std::string file = ReadWhole(item.source);
        if (file.size() > UINT32_MAX / 2) throw Refusal(item.source + " is larger than DOS files can be");
        for (size_t offset = 0;;) {
            size_t rest = file.size() - offset;
            Tell(item, offset);
            ZipEntry entry = compressor_.Pack(item, file, offset, rest);
            if (ZipEntryBytes(entry.name.size(), entry.data.size(), offset > 0) <= left_) {
                if (offset > 0) Mark(entry, file, offset, rest);
                Add(entry, Label(item, offset, rest, file.size()));
                done_ += file.size();
                return;
            }
            uintmax_t headers = ZipEntryBytes(entry.name.size(), 0, true);
            size_t part = left_ >= headers + SmallestPart ? LargestPart(item, file, offset, left_ - headers) : 0;
            if (part > 0) {
                ZipEntry first = compressor_.Pack(item, file, offset, part);
                Mark(first, file, offset, part);
                Add(first, Label(item, offset, part, file.size()));
                offset += part;
            } else if (disks_.back().empty()) {
                throw Refusal("a disk has no room for any of " + item.source + " beside the extractor");
            }
            NewDisk();
        }
    }

    PackedProduct Finish() {
        constexpr size_t MostDisks = 9999;   // the comment's four digits
        if (disks_.size() > MostDisks) throw Refusal("the product needs more than " + std::to_string(MostDisks) + " disks");
        PackedProduct product;
        std::string identity = Identity();
        for (size_t i = 0; i < disks_.size(); ++i)
            product.archives.push_back(ZipArchive(extractor_, disks_[i], ReleaseComment(identity, i + 1, disks_.size())));
        product.contents = contents_;
        return product;
    }

private:
    void NewDisk() {
        uintmax_t room = disks_.empty() ? room_.first : room_.later, fixed = extractor_.size() + ZipEndBytes + zip::release::Size;
        if (room < fixed) throw Refusal("the extractor (" + std::to_string(extractor_.size()) + " bytes) does not fit disk " + std::to_string(disks_.size() + 1));
        disks_.emplace_back();
        contents_.emplace_back();
        left_ = room - fixed;
    }

    void Add(const ZipEntry& entry, const std::string& label) {
        left_ -= ZipEntryBytes(entry.name.size(), entry.data.size(), entry.isPart);
        disks_.back().push_back(entry);
        contents_.back().push_back(label);
    }

    void Tell(const Item& item, size_t offset) {
        if (progress_) progress_({disks_.size(), item.name, done_ + offset, total_});
    }

    // The entry for bytes [offset, offset + count) of `file` made a part of it.
    static void Mark(ZipEntry& entry, const std::string& file, size_t offset, size_t count) {
        entry.isPart = true;
        entry.partOffset = uint32_t(offset);
        entry.wholeSize = uint32_t(file.size());
        entry.crcBefore = uint32_t(libdeflate_crc32(0, file.data(), offset));
        entry.crcThrough = uint32_t(libdeflate_crc32(entry.crcBefore, file.data() + offset, count));
    }

    // The release's identity: the CRC-32 and the Adler-32 of every disk's ZIP in order, so that any
    // other content or any other cut into disks gives another.
    std::string Identity() const {
        uint32_t crc = 0, adler = 1;
        for (const std::vector<ZipEntry>& disk : disks_) {
            std::string zip = ZipArchive("", disk);
            crc = libdeflate_crc32(crc, zip.data(), zip.size());
            adler = libdeflate_adler32(adler, zip.data(), zip.size());
        }
        char identity[zip::release::IdentityLength + 1];
        std::snprintf(identity, sizeof identity, "%08X%08X", crc, adler);
        return identity;
    }

    static std::string Label(const Item& item, size_t offset, size_t count, size_t whole) {
        if (offset == 0 && count == whole) return item.name;
        return item.name + " (bytes " + std::to_string(offset) + " to " + std::to_string(offset + count) + " of " + std::to_string(whole) + ")";
    }

    // The longest run of the file from `offset` whose packed bytes fit `room`, found to within a
    // 256th of the room: compressed sizes grow with the input, not strictly, so each step measures.
    size_t LargestPart(const Item& item, const std::string& file, size_t offset, uintmax_t room) {
        size_t fits = 0, fails = file.size() - offset;
        while (fails - fits > std::max<uintmax_t>(room / 256, 1)) {
            size_t middle = fits + (fails - fits) / 2;
            Tell(item, offset);
            (compressor_.Pack(item, file, offset, middle).data.size() <= room ? fits : fails) = middle;
        }
        return fits;
    }

    const std::string& extractor_;
    DiskRoom room_;
    const PackProgress& progress_;
    uintmax_t total_, done_ = 0;
    Compressor compressor_;
    std::vector<std::vector<ZipEntry>> disks_;
    std::vector<std::vector<std::string>> contents_;
    uintmax_t left_ = 0;
};

}  // namespace

namespace {

// The walked folder, refused with every problem before anything is packed.
void WalkPackable(const std::string& folder, const std::vector<std::string>& exclude, std::vector<Item>& items,
                  std::vector<TargetFolder>& folders) {
    std::vector<std::string> problems;
    if (!fs::is_directory(folder)) throw Refusal(folder + ": not a folder");
    Walk(folder, folder, "", exclude, items, folders, problems);
    if (items.empty() && problems.empty()) problems.push_back(folder + " holds nothing to pack");
    std::sort(problems.begin(), problems.end());   // in name order, whatever order the folder lists
    RefuseAll("", problems);
}

}  // namespace

std::string LinkOutside(const std::string& path, const std::string& root) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) return "";
    fs::path target = fs::weakly_canonical(path, error), base = fs::weakly_canonical(root, error);
    if (std::mismatch(base.begin(), base.end(), target.begin(), target.end()).first == base.end()) return "";
    return path + " is a link to " + target.string() + ", outside the product folder, which the product does not take in";
}

void CheckPackable(const std::string& folder, const std::vector<std::string>& exclude) {
    std::vector<Item> items;
    std::vector<TargetFolder> folders;
    WalkPackable(folder, exclude, items, folders);
}

PackedProduct PackProduct(const std::string& folder, const std::string& extractor, const DiskRoom& room, const PackProgress& progress,
                          const std::vector<std::string>& exclude) {
    std::vector<Item> items;
    std::vector<TargetFolder> folders;
    WalkPackable(folder, exclude, items, folders);
    uintmax_t bytes = 0;
    for (const TargetFolder& target : folders)
        for (uintmax_t size : target.fileSizes) bytes += size;
    Planner planner(extractor, room, progress, bytes);
    std::vector<std::pair<std::string, std::string>> files;
    time_t newest = 0;
    for (const Item& item : items) {
        newest = std::max(newest, item.modified);
        if (item.directory) {
            planner.AddDirectory(item);
            continue;
        }
        planner.AddFile(item);
        files.emplace_back(item.name, item.source);
    }
    PackedProduct product = planner.Finish();
    product.files = files;
    product.folders = folders;
    product.bytes = bytes;
    product.newest = newest;
    return product;
}
