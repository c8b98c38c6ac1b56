// pack_test.cpp: the packer's archives read back with the extractor's own record reader and
// inflater, and by Info-ZIP's unzip: every file whole, every disk within its room, the split parts
// in order, and what cannot go onto DOS disks refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "deflate_streams.h"
#include "extractor/extractor.h"
#include "extractor/zip_format.h"
#include "folders.h"
#include "tools/qxconf/disks/pack.h"
#include "tools/qxconf/qxconf.h"

namespace {

namespace fs = std::filesystem;

struct Unpacked {
    std::map<std::string, std::string> files;   // DOS path -> bytes
    std::vector<std::string> directories;
    int parts = 0;
};

const uint8_t* At(const std::string& s, size_t offset) { return reinterpret_cast<const uint8_t*>(s.data() + offset); }

uint32_t Crc(const std::string& bytes);

// The archive ReadExtraFields reads from.
const std::string* reading;
bool ReadArchive(uint32_t at, void* to, uint16_t count) {
    if (at > reading->size() || count > reading->size() - at) return false;
    std::memcpy(to, reading->data() + at, count);
    return true;
}

// What the extractor makes of the disks, in order: read with its record functions and inflater.
Unpacked Unpack(const std::vector<std::string>& archives) {
    static auto inflater = std::make_unique<Inflater>();
    Unpacked out;
    for (const std::string& archive : archives) {
        reading = &archive;
        EndRecord end;
        uint8_t buffer[RecordBufferSize];
        if (FindEndRecords(ReadArchive, uint32_t(archive.size()), buffer, end) != RecordRead) {
            ADD_FAILURE() << "no end record the extractor reads";
            return out;
        }
        EXPECT_EQ(end.base, 0u) << "offsets count from the start of the extractor's file";
        size_t at = end.directoryStart;
        for (uint16_t i = 0; i < end.entries; ++i) {
            EntryRecord entry;
            EXPECT_TRUE(ReadEntryRecord(At(archive, at), entry));
            std::string name = archive.substr(at + zip::CentralHeaderSize, entry.nameLength);
            EXPECT_EQ(ReadExtraFields(ReadArchive, uint32_t(at + zip::CentralHeaderSize + entry.nameLength), entry.extraLength, end.base, entry), RecordRead);
            EXPECT_EQ(ProblemOf(entry), EntrySupported);
            at += zip::CentralHeaderSize + entry.nameLength + entry.extraLength + entry.commentLength;
            char path[LongestPath + 1];
            bool directory;
            EXPECT_EQ(DosPathOf(At(name, 0), uint16_t(name.size()), path, directory), NameAccepted) << name;
            if (directory) {
                out.directories.push_back(path);
                continue;
            }
            uint32_t dataStart;
            EXPECT_TRUE(LocalDataStart(At(archive, entry.localHeader), entry.localHeader, dataStart));
            std::string data = archive.substr(dataStart, entry.packedSize), plain;
            if (entry.method == zip::MethodDeflated) {
                struct Io {
                    std::string* data;
                    size_t at;
                    std::string* out;
                } io{&data, 0, &plain};
                InflateIo calls{&io,
                                [](void* c, const uint8_t*& bytes) -> uint16_t {
                                    auto& s = *static_cast<Io*>(c);
                                    size_t n = std::min<size_t>(0x8000, s.data->size() - s.at);
                                    bytes = At(*s.data, s.at);
                                    s.at += n;
                                    return uint16_t(n);
                                },
                                [](void* c, const uint8_t* bytes, uint16_t count) {
                                    static_cast<Io*>(c)->out->append(reinterpret_cast<const char*>(bytes), count);
                                    return true;
                                }};
                EXPECT_EQ(inflater->Inflate(calls), Inflated) << name;
            } else {
                plain = data;
            }
            EXPECT_EQ(plain.size(), entry.size) << name;
            std::string& file = out.files[path];
            if (entry.isPart) {
                ++out.parts;
                EXPECT_EQ(entry.partOffset, file.size()) << name << ": a part continues where the last one ended";
                EXPECT_EQ(entry.startCrc, Crc(file)) << name << ": the mark names the bytes before the part";
            }
            file += plain;
            EXPECT_EQ(entry.crc, Crc(entry.isPart ? file : plain)) << name << ": a part's mark names the bytes up to its end";
        }
    }
    return out;
}

uint32_t Crc(const std::string& bytes) {
    uint32_t crc = 0;
    for (size_t from = 0; from < bytes.size(); from += 0x8000)
        crc = UpdateCrc(crc, At(bytes, from), uint16_t(std::min<size_t>(0x8000, bytes.size() - from)));
    return crc;
}

std::string Shell(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    char buffer[4096];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    if (pipe) pclose(pipe);
    return output;
}

// Two levels of folders, files that compress well and files that do not, and one file larger
// than a disk, so that it is split twice.
void MakeProduct(const folders::Folder& product) {
    product.Write("README.TXT", streams::Prose(5000, 1));
    product.Write("GAME.EXE", streams::Random(40000, 2));
    product.Write("DATA/LEVELS.DAT", streams::Prose(300000, 3));
    product.Write("DATA/EMPTY.DAT", "");
    for (int i = 0; i < 40; ++i) product.Write("DATA/MAPS/MAP" + std::to_string(i) + ".MAP", streams::Prose(200 + i * 37, 10 + i));
    product.Write("DATA/MAPS/NOISE.BIN", streams::Random(30000, 4));
    fs::create_directories(product.path() + "/SAVE");
}

TEST(Pack, EveryFileComesBackWholeAndEveryDiskKeepsItsRoom) {
    folders::Folder product, scratch;
    MakeProduct(product);
    std::string extractor = "MZ" + streams::Random(9000, 5);
    DiskRoom room{60000, 80000};
    PackedProduct packed = PackProduct(product.path(), extractor, room);
    ASSERT_GE(packed.archives.size(), 2u);
    for (size_t i = 0; i < packed.archives.size(); ++i) {
        const std::string& archive = packed.archives[i];
        uintmax_t disk = i == 0 ? room.first : room.later;
        EXPECT_EQ(archive.substr(0, extractor.size()), extractor);
        EXPECT_LE(archive.size(), disk) << "disk " << i + 1;
        if (i + 1 < packed.archives.size()) {
            EXPECT_GT(archive.size(), disk - disk / 256 - 200) << "disk " << i + 1 << " is filled before the next begins";
        }
        std::string file = scratch.path() + "/DISK" + std::to_string(i + 1) + ".EXE";
        scratch.Write("DISK" + std::to_string(i + 1) + ".EXE", archive);
        std::string test = Shell("unzip -t " + file);
        EXPECT_NE(test.find("No errors detected"), std::string::npos) << test;
        EXPECT_EQ(test.find("warning"), std::string::npos) << test;
    }
    Unpacked unpacked = Unpack(packed.archives);
    EXPECT_GE(unpacked.parts, 2);
    std::map<std::string, std::string> expected;
    for (const auto& entry : fs::recursive_directory_iterator(product.path()))
        if (entry.is_regular_file()) {
            std::string relative = fs::relative(entry.path(), product.path()).string();
            std::string dos = relative;
            std::replace(dos.begin(), dos.end(), '/', '\\');
            expected[dos] = folders::ReadFile(entry.path().string());
        }
    EXPECT_EQ(unpacked.files.size(), expected.size());
    for (const auto& [name, bytes] : expected) EXPECT_TRUE(unpacked.files[name] == bytes) << name;
    EXPECT_NE(std::find(unpacked.directories.begin(), unpacked.directories.end(), "SAVE"), unpacked.directories.end())
        << "an empty folder arrives too";
    ASSERT_EQ(packed.folders.size(), 4u);
    EXPECT_EQ(packed.folders[0].subfolders, 2u);
    EXPECT_EQ(packed.folders[0].fileSizes.size(), 2u);
}

// The release a disk's archive names in its comment.
ReleaseMark ReleaseOf(const std::string& archive) {
    ReleaseMark release{};
    EXPECT_TRUE(ReadReleaseMark(At(archive, archive.size() - zip::release::Size), zip::release::Size, release));
    return release;
}

std::string IdentityOf(const std::string& archive) {
    ReleaseMark release = ReleaseOf(archive);
    return std::string(reinterpret_cast<const char*>(release.identity), sizeof release.identity);
}

TEST(Pack, EveryDiskNamesItsReleaseAndItsPlaceInIt) {
    folders::Folder product, changed;
    MakeProduct(product);
    MakeProduct(changed);
    std::string level = product.Read("DATA/LEVELS.DAT");
    level[150000] ^= 1;
    changed.Write("DATA/LEVELS.DAT", level);
    DiskRoom room{30000, 40000};
    PackedProduct packed = PackProduct(product.path(), "MZ", room);
    ASSERT_GE(packed.archives.size(), 3u);
    std::string identity = IdentityOf(packed.archives[0]);
    for (size_t i = 0; i < packed.archives.size(); ++i) {
        ReleaseMark release = ReleaseOf(packed.archives[i]);
        EXPECT_EQ(release.first, i == 0) << "disk " << i + 1;
        EXPECT_EQ(release.last, i + 1 == packed.archives.size()) << "disk " << i + 1;
        EXPECT_EQ(IdentityOf(packed.archives[i]), identity) << "disk " << i + 1;
    }
    EXPECT_EQ(packed.archives[1].substr(packed.archives[1].size() - zip::release::Size),
              "QX release " + identity + " disk 0002 of 000" + std::to_string(packed.archives.size()));
    EXPECT_EQ(PackProduct(product.path(), "MZ", room).archives, packed.archives) << "the same inputs, the same bytes";
    EXPECT_NE(IdentityOf(PackProduct(changed.path(), "MZ", room).archives[0]), identity) << "another version";
    EXPECT_NE(IdentityOf(PackProduct(product.path(), "MZ", {30000, 50000}).archives[0]), identity) << "another cut into disks";
    ReleaseMark none;
    EXPECT_FALSE(ReadReleaseMark(At(identity, 0), uint16_t(identity.size()), none)) << "a comment that names no release";
}

TEST(Pack, AnEntryThatFitsExactlyTakesTheRoomLeft) {
    folders::Folder product;
    std::string noise = streams::Random(30000, 6);   // stored: its size is known before it is packed
    product.Write("NOISE.BIN", noise);
    const std::string extractor = "MZ";
    uintmax_t fixed = extractor.size() + ZipEndBytes + zip::release::Size;
    uintmax_t whole = fixed + ZipEntryBytes(9, noise.size(), false);
    std::vector<std::string> one = PackProduct(product.path(), extractor, {whole, whole}).archives;
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size(), whole);
    EXPECT_EQ(PackProduct(product.path(), extractor, {whole - 1, whole}).archives.size(), 2u) << "a byte less and the file is split";
    // The rest of a file cut on disk 1 fits a disk 2 of exactly its size, and not one a byte smaller.
    uintmax_t first = fixed + ZipEntryBytes(9, 10000, true);
    std::vector<std::string> split = PackProduct(product.path(), extractor, {first, whole}).archives;
    ASSERT_EQ(split.size(), 2u);
    uintmax_t rest = split[1].size();
    EXPECT_EQ(PackProduct(product.path(), extractor, {first, rest}).archives, split);
    EXPECT_EQ(PackProduct(product.path(), extractor, {first, rest - 1}).archives.size(), 3u);
}

TEST(Pack, NamesDosCannotHoldAreRefusedEachWithItsReason) {
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"LONGFILENAME.TXT", "is no DOS name"},
        {"CON.TXT", "device"},
        {"DATA/two words", "refuses in a name: ' '"},
        {"DIRECTRY/SUBDIREC/FILENAME.EXT/DIRECTRY/SUBDIREC/FILENAME.EXT/ABC", "63 characters"},
        {"readme.txt", "same DOS name"},
    };
    for (const auto& c : cases) {
        folders::Folder product;
        product.Write("README.TXT", "x");
        product.Write(c.file, "y");
        try {
            PackProduct(product.path(), "MZ", {360000, 360000});
            ADD_FAILURE() << c.file << " was packed";
        } catch (const Refusal& refusal) {
            EXPECT_NE(std::string(refusal.what()).find(c.reason), std::string::npos) << refusal.what();
        }
    }
}

// A file the listing names but the system cannot reach by its path (here: a product folder so deep
// that the file's path passes PATH_MAX) is refused by its name and the system's reason.
TEST(Pack, AFileWhosePathTheSystemRefusesIsRefusedByName) {
    folders::Folder base;
    std::string product = base.path();
    const size_t deepest = PATH_MAX - 1 - std::strlen("/A.TXT") + 2;   // the folder reachable, the file not
    while (product.size() < deepest) {
        product += '/' + std::string(std::min<size_t>(200, deepest - product.size() - 1), 'D');
        fs::create_directory(product);
    }
    // The folder's removal cannot reach the file by its path: it goes through the folder's handle.
    struct Deep {
        int folder;
        ~Deep() {
            unlinkat(folder, "A.TXT", 0);
            close(folder);
        }
    } deep{open(product.c_str(), O_RDONLY | O_DIRECTORY)};
    ASSERT_GE(deep.folder, 0) << std::strerror(errno);
    int file = openat(deep.folder, "A.TXT", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(file, 0) << std::strerror(errno);
    close(file);
    try {
        PackProduct(product, "MZ", {360000, 360000});
        ADD_FAILURE() << "packed";
    } catch (const Refusal& refusal) {
        EXPECT_NE(std::string(refusal.what()).find(product + "/A.TXT: " + std::strerror(ENAMETOOLONG)), std::string::npos)
            << refusal.what();
    }
}

TEST(Pack, AnExtractorLargerThanTheDiskIsRefused) {
    folders::Folder product;
    product.Write("A.TXT", "x");
    EXPECT_THROW(PackProduct(product.path(), std::string(5000, 'x'), {4000, 4000}), Refusal);
    folders::Folder empty;
    EXPECT_THROW(PackProduct(empty.path(), "MZ", {4000, 4000}), Refusal);
}

}  // namespace
