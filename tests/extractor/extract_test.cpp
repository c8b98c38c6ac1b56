// extract_test.cpp: QXUNZIP itself on the simulated PC, started with an archive as its own file on
// A: and C: current: a packed product arrives whole over several disks with its folders, dates and
// attributes; each failure (DOS faults injected, damaged data, disks out of order, hostile names)
// ends with its message, its exit code and a key awaited; and no write ever leaves C:.
#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include "deflate_streams.h"
#include "extract_run.h"
#include "extractor/zip_format.h"
#include "tools/qxconf/disks/pack.h"

namespace {

using namespace extract_run;

time_t ModifiedAt(const std::string& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mtime;
}

bool ReadOnly(const std::string& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return (status.st_mode & S_IWUSR) == 0;
}

void SetModified(const std::string& path, time_t when) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

TEST_F(ExtractTest, APackedProductArrivesOverItsDisksWithDatesAndAttributes) {
    folders::Folder product;
    std::map<std::string, std::string> files = {
        {"README.TXT", streams::Prose(5000, 1)},        {"GAME.EXE", streams::Random(40000, 2)},
        {"DATA/LEVELS.DAT", streams::Prose(200000, 3)}, {"DATA/READONLY.TXT", "kept read-only\r\n"},
        {"DATA/MAPS/EMPTY.MAP", ""},
    };
    for (int i = 0; i < 20; ++i) files["DATA/MAPS/M" + std::to_string(i) + ".MAP"] = streams::Prose(100 + 90 * i, 10 + i);
    time_t when = 768211690;   // 1994-05-06 08:08:10, an even second as DOS keeps them
    for (const auto& [name, bytes] : files) {
        product.Write(name, bytes);
        SetModified(product.At(name), when += 86400 + 2);
    }
    fs::create_directories(product.At("SAVE"));
    chmod(product.At("DATA/READONLY.TXT").c_str(), 0444);
    c.Write("README.TXT", std::string(9000, 'o'));   // an earlier version, longer, read-only
    chmod(c.At("README.TXT").c_str(), 0444);

    PackedProduct packed = PackProduct(product.path(), Prefix, {25000, 30000});
    ASSERT_GE(packed.archives.size(), 3u);
    std::string lines;
    for (size_t disk = 0; disk < packed.archives.size(); ++disk) {
        ASSERT_EQ(Extract(packed.archives[disk]), Done) << "disk " << disk + 1 << "\n" << sim::Output();
        lines += sim::Output();
    }
    std::map<std::string, std::string> arrived = Arrived();
    for (const auto& [name, bytes] : files) {
        EXPECT_TRUE(arrived[name] == bytes) << name;
        EXPECT_EQ(ModifiedAt(c.At(name)), ModifiedAt(product.At(name))) << name;
    }
    EXPECT_EQ(arrived.size(), files.size() + 3) << "and the folders DATA, DATA/MAPS and SAVE";
    EXPECT_TRUE(arrived.count("SAVE/"));
    EXPECT_TRUE(ReadOnly(c.At("DATA/READONLY.TXT"))) << "its read-only attribute came along";
    EXPECT_FALSE(ReadOnly(c.At("README.TXT"))) << "the earlier read-only file was replaced";
    EXPECT_NE(lines.find("  inflating: DATA\\LEVELS.DAT\r\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(" continuing: DATA\\LEVELS.DAT\r\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("   creating: SAVE\r\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("Press any key"), std::string::npos);
}

ZipEntry Stored(const std::string& name, const std::string& bytes) {
    ZipEntry entry;
    entry.name = name;
    entry.data = bytes;
    entry.size = uint32_t(bytes.size());
    for (size_t at = 0; at < bytes.size(); at += 0x8000)
        entry.crc = UpdateCrc(entry.crc, reinterpret_cast<const uint8_t*>(bytes.data() + at), uint16_t(std::min<size_t>(0x8000, bytes.size() - at)));
    entry.date = 0x1CA6;   // 1994-05-06
    return entry;
}

const ZipEntry Good = Stored("GOOD.TXT", "good\r\n");

// The archive with its end record's 16-bit field at `field` set to `value`.
std::string WithEndWord(std::string archive, uint16_t field, uint32_t value) {
    size_t at = archive.size() - zip::EndRecordSize + field;
    archive[at] = char(value);
    archive[at + 1] = char(value >> 8);
    return archive;
}

// The archive with `comment` behind its end record, which counts it.
std::string WithComment(const std::string& archive, const std::string& comment) {
    return WithEndWord(archive, zip::end::CommentLength, uint32_t(comment.size())) + comment;
}

// The archive with `field` put first in the central extra field of its entry `index`, the records
// that count the directory's bytes made to agree.
std::string WithExtraField(const std::string& archive, size_t index, const std::string& field) {
    size_t directory = zip::Long(reinterpret_cast<const uint8_t*>(archive.data() + archive.size() - zip::EndRecordSize + zip::end::DirectoryOffset));
    size_t at = directory;
    auto word = [&](size_t offset) { return zip::Word(reinterpret_cast<const uint8_t*>(archive.data() + offset)); };
    for (size_t i = 0; i < index; ++i)
        at += zip::CentralHeaderSize + word(at + zip::central::NameLength) + word(at + zip::central::ExtraLength) + word(at + zip::central::CommentLength);
    std::string out = archive;
    out.insert(at + zip::CentralHeaderSize + word(at + zip::central::NameLength), field);
    uint16_t extra = uint16_t(word(at + zip::central::ExtraLength) + field.size());
    out[at + zip::central::ExtraLength] = char(extra);
    out[at + zip::central::ExtraLength + 1] = char(extra >> 8);
    uint32_t size = uint32_t(archive.size() - zip::EndRecordSize - directory + field.size());
    for (int i = 0; i < 4; ++i) out[out.size() - zip::EndRecordSize + zip::end::DirectorySize + i] = char(size >> 8 * i);
    return out;
}

ZipEntry Deflated(const std::string& name, const std::string& bytes) {
    ZipEntry entry = Stored(name, bytes);
    entry.data = streams::Deflate(bytes, 9);
    entry.deflated = true;
    return entry;
}

TEST_F(ExtractTest, RecordsThatDisagreeAreDamageFoundBeforeAnythingIsWritten) {
    std::vector<ZipEntry> three = {Good, Stored("TWO.TXT", "two\r\n"), Stored("THREE.TXT", "three\r\n")};
    std::string archive = ZipArchive(Prefix, three);
    uint32_t directorySize = zip::Long(reinterpret_cast<const uint8_t*>(archive.data() + archive.size() - zip::EndRecordSize + zip::end::DirectorySize));
    ZipEntry tooLong = Deflated("LONG.TXT", streams::Prose(3000, 7)), tooShort = tooLong, storedLonger = Stored("LONG.TXT", "long\r\n");
    ++tooLong.size;
    --tooShort.size;
    ++storedLonger.size;   // stored: its packed size and its size differ
    // An end record inside the comment, which the real one's comment length reaches over.
    std::string inner = ZipArchive("", {});
    const struct {
        const char* name;
        std::string archive;
        int exit;
        std::vector<std::string> kept;
    } cases[] = {
        {"as the records say", archive, Done, {"GOOD.TXT", "THREE.TXT", "TWO.TXT"}},
        {"one entry of three counted", WithEndWord(WithEndWord(archive, zip::end::Entries, 1), zip::end::DiskEntries, 1), DamagedExit, {}},
        {"none of three counted", WithEndWord(WithEndWord(archive, zip::end::Entries, 0), zip::end::DiskEntries, 0), DamagedExit, {}},
        {"this disk's count not the whole count", WithEndWord(archive, zip::end::DiskEntries, 2), DamagedExit, {}},
        {"the directory a byte longer", WithEndWord(archive, zip::end::DirectorySize, directorySize + 1), DamagedExit, {}},
        {"the directory a byte shorter", WithEndWord(archive, zip::end::DirectorySize, directorySize - 1), DamagedExit, {}},
        {"an end record in the comment", WithComment(archive, "see " + inner + " here"), Done, {"GOOD.TXT", "THREE.TXT", "TWO.TXT"}},
        // Bytes behind the records, as unzip takes them: bsdtar pads its output to 10,240-byte blocks.
        {"bytes behind the comment", WithComment(archive, "note") + "more", Done, {"GOOD.TXT", "THREE.TXT", "TWO.TXT"}},
        {"zeros to a 10,240-byte block", archive + std::string(10240 - archive.size() % 10240, '\0'), Done, {"GOOD.TXT", "THREE.TXT", "TWO.TXT"}},
        {"an end record in the comment, bytes behind", WithComment(archive, "see " + inner + " here") + "more", Done, {"GOOD.TXT", "THREE.TXT", "TWO.TXT"}},
        {"a comment longer than the file holds", WithComment(archive, "note").substr(0, archive.size() + 2), DamagedExit, {}},
        // Longer comments: the end record a step or many back, or across the border of two steps.
        {"a 5,000-byte comment", WithComment(archive, std::string(5000, 'c')), Done, {"GOOD.TXT", "THREE.TXT", "TWO.TXT"}},
        {"the record across two steps", WithComment(archive, std::string(4096 - 10, 'c')), Done, {"GOOD.TXT", "THREE.TXT", "TWO.TXT"}},
        {"the longest comment", WithComment(archive, std::string(0xFFFF, 'c')), Done, {"GOOD.TXT", "THREE.TXT", "TWO.TXT"}},
        {"the longest comment with an end record in it", WithComment(archive, std::string(0xFFFF - 4 - inner.size(), 'c') + inner + "tail"), Done, {"GOOD.TXT", "THREE.TXT", "TWO.TXT"}},
        {"a byte beyond the longest comment", WithComment(archive, std::string(0xFFFF, 'c')) + "x", DamagedExit, {}},
        {"a deflated size one byte too big", ZipArchive(Prefix, {Good, tooLong}), DamagedExit, {"GOOD.TXT"}},
        {"a deflated size one byte too small", ZipArchive(Prefix, {Good, tooShort}), DamagedExit, {"GOOD.TXT"}},
        {"a stored entry's size a byte more than its packed size", ZipArchive(Prefix, {Good, storedLonger}), DamagedExit, {"GOOD.TXT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(this->c.path());
        fs::create_directory(this->c.path());
        EXPECT_EQ(Extract(c.archive), c.exit) << sim::Output();
        std::vector<std::string> kept;
        for (const auto& [name, bytes] : Arrived()) kept.push_back(name);
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(ExtractTest, APartMarkBehindAnotherExtraFieldIsSeen) {
    ZipEntry laterPart = Stored("HALF.DAT", std::string(100, 'y'));
    laterPart.isPart = true, laterPart.partOffset = 100, laterPart.wholeSize = 200;
    std::string foreign = std::string("\x99\x99\x40\x00", 4) + std::string(64, 'f');
    EXPECT_EQ(Extract(WithExtraField(ZipArchive(Prefix, {Good, laterPart}), 1, foreign)), StartExit) << sim::Output();
    EXPECT_EQ(Arrived().count("HALF.DAT"), 0u) << "the part is not written as a whole file";
}

// Lengths whose sums pass 65,535, each a 16-bit field at its largest: the archive's comment, which
// the end record's search reaches back over, and an entry's extra field, which its name and fixed
// header carry past 64 KB in the directory's walk.
TEST_F(ExtractTest, LengthsAtTheirLargestArriveWhole) {
    ZipEntry stored = Stored("A.DAT", streams::Random(40000, 12)), deflated = Deflated("B.TXT", streams::Prose(20000, 13));
    std::string foreign = std::string("\x99\x99\xFB\xFF", 4) + std::string(0xFFFB, 'f');   // 65,535 bytes in all
    const struct {
        const char* name;
        std::string archive;
    } cases[] = {
        {"a comment of 65,535 bytes", WithComment(ZipArchive(Prefix, {stored, deflated}), std::string(0xFFFF, 'c'))},
        {"an extra field of 65,535 bytes", WithExtraField(ZipArchive(Prefix, {stored, deflated}), 0, foreign)},
        {"both", WithComment(WithExtraField(ZipArchive(Prefix, {stored, deflated}), 1, foreign), std::string(0xFFFF, 'c'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(this->c.path());
        fs::create_directory(this->c.path());
        EXPECT_EQ(Extract(c.archive), Done) << sim::Output();
        std::map<std::string, std::string> arrived = Arrived();
        EXPECT_EQ(arrived.size(), 2u);
        EXPECT_TRUE(arrived["A.DAT"] == stored.data);
        EXPECT_TRUE(arrived["B.TXT"] == streams::Prose(20000, 13));
    }
}

TEST_F(ExtractTest, NamesFromTheCurrentDirectoryArriveWithoutTheirDotSlash) {
    std::string archive = ZipArchive(Prefix, {Stored("./", ""), Stored("./A.TXT", "a\r\n"), Stored("./DATA/", ""), Stored("./DATA/B.TXT", "b\r\n")});
    EXPECT_EQ(Extract(archive), Done) << sim::Output();
    EXPECT_EQ(Arrived(), (std::map<std::string, std::string>{{"A.TXT", "a\r\n"}, {"DATA/", ""}, {"DATA/B.TXT", "b\r\n"}}));
}

TEST_F(ExtractTest, AnEncryptedEntryIsRefusedWithItsOwnReason) {
    std::string archive = ZipArchive(Prefix, {Good});
    size_t central = archive.find(std::string("PK\x01\x02", 4));
    archive[central + zip::central::Flags] |= char(zip::FlagEncrypted);
    EXPECT_EQ(Extract(archive), int(Encrypted));
    EXPECT_NE(sim::Output().find("GOOD.TXT is encrypted; this extractor cannot decrypt"), std::string::npos) << sim::Output();
}

// The archive with the comment of `other` (the same length) behind its end record.
std::string WithCommentOf(const std::string& archive, const std::string& other) {
    size_t length = zip::release::Size;
    return archive.substr(0, archive.size() - length) + other.substr(other.size() - length);
}

std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    return names;
}

// Two releases of one product with the same sizes: GAME.EXE split over three disks, then README.TXT.
class SplitTest : public ExtractTest {
protected:
    void SetUp() override {
        ExtractTest::SetUp();
        for (int release = 0; release < 2; ++release) {
            folders::Folder product;
            game[release] = streams::Random(60000, 21 + release);
            product.Write("GAME.EXE", game[release]);
            product.Write("README.TXT", release ? "release B\r\n" : "release A\r\n");
            chmod(product.At("GAME.EXE").c_str(), 0444);
            disks[release] = PackProduct(product.path(), Prefix, {25000, 25000}).archives;
            ASSERT_EQ(disks[release].size(), 3u);
        }
    }
    // The bytes the temporary file holds once disk 1 of `release` is in.
    std::string FirstPart(int release) const { return game[release].substr(0, c.Read("QXUNZIP.$$$").size()); }

    std::string game[2];
    std::vector<std::string> disks[2];
};

TEST_F(SplitTest, ADiskOfAnotherReleaseIsRefusedAtOnce) {
    ASSERT_EQ(Extract(disks[0][0]), Done) << sim::Output();
    EXPECT_EQ(Names(Arrived()), (std::vector<std::string>{"QXUNZIP.$$$", "QXUNZIP.REL"}));
    EXPECT_EQ(Extract(disks[1][1]), OtherReleaseExit) << sim::Output();
    EXPECT_NE(sim::Output().find("QXUNZIP: A:\\QX.EXE is a disk of another release.\r\n"), std::string::npos) << sim::Output();
    EXPECT_NE(sim::Output().find("Press any key to continue."), std::string::npos);
    EXPECT_EQ(Names(Arrived()), (std::vector<std::string>{"QXUNZIP.$$$", "QXUNZIP.REL"})) << "nothing of disk 2 arrived";
    EXPECT_EQ(c.Read("QXUNZIP.$$$"), FirstPart(0)) << "release A's first part kept";
    ASSERT_EQ(Extract(disks[0][1]), Done) << "the right disk goes on where the wrong one was refused\n" << sim::Output();
    ASSERT_EQ(Extract(disks[0][2]), Done) << sim::Output();
    EXPECT_TRUE(c.Read("GAME.EXE") == game[0]);
    EXPECT_EQ(Names(Arrived()), (std::vector<std::string>{"GAME.EXE", "README.TXT"})) << "nothing of the extractor's own left";
}

TEST_F(SplitTest, APartJoinsOnlyTheBytesItWasCutFrom) {
    const struct {
        const char* name;
        std::function<void(const folders::Folder&)> before;   // what happens between disk 1 and the disk that follows
        std::string next;
    } cases[] = {
        {"disk 2 of another release under this release's mark", [](const folders::Folder&) {}, WithCommentOf(disks[1][1], disks[0][1])},
        {"the part on the disk edited, its size kept",
         [](const folders::Folder& c) {
             std::string edited = c.Read("QXUNZIP.$$$");
             edited[1000] ^= 1;
             c.Write("QXUNZIP.$$$", edited);
         },
         disks[0][1]},
        {"disk 3 after disk 1", [](const folders::Folder&) {}, disks[0][2]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(this->c.path());
        fs::create_directory(this->c.path());
        ASSERT_EQ(Extract(disks[0][0]), Done) << sim::Output();
        c.before(this->c);
        std::string held = this->c.Read("QXUNZIP.$$$");
        EXPECT_EQ(Extract(c.next), StartExit) << sim::Output();
        EXPECT_NE(sim::Output().find("QXUNZIP: GAME.EXE: its first part is missing: insert the disks in order"), std::string::npos) << sim::Output();
        EXPECT_TRUE(this->c.Read("QXUNZIP.$$$") == held) << "nothing appended, the earlier bytes kept";
        EXPECT_EQ(Names(Arrived()), (std::vector<std::string>{"QXUNZIP.$$$", "QXUNZIP.REL"}));
    }
}

TEST_F(SplitTest, AFailedLaterPartLeavesTheEarlierPartsForTheDisksNextTry) {
    ASSERT_EQ(Extract(disks[0][0]), Done) << sim::Output();
    std::string held = c.Read("QXUNZIP.$$$");
    sim::NextRun().fault = {0x40, 6, 0, 1, sim::ShortTransfer, 100};   // the disk fills in the part
    EXPECT_EQ(Extract(disks[0][1]), FullExit) << sim::Output();
    EXPECT_TRUE(c.Read("QXUNZIP.$$$") == held);
    sim::NextRun().fault = {};
    ASSERT_EQ(Extract(disks[0][1]), Done) << sim::Output();
    ASSERT_EQ(Extract(disks[0][2]), Done) << sim::Output();
    EXPECT_TRUE(c.Read("GAME.EXE") == game[0]);
}

// Given up between the disks of a release whose split file lies in a folder, the run leaves that
// file's earlier parts and the release's record; the first disk of any release after it, here a
// product of one disk, removes both, and nothing else of what was there.
TEST_F(SplitTest, AReleaseGivenUpBetweenDisksLeavesNothingOnceAnotherFirstDiskRuns) {
    folders::Folder product, other;
    product.Write("DATA/GAME.EXE", game[0]);
    std::vector<std::string> split = PackProduct(product.path(), Prefix, {25000, 25000}).archives;
    ASSERT_EQ(split.size(), 3u);
    other.Write("README.TXT", "another product\r\n");
    std::vector<std::string> single = PackProduct(other.path(), Prefix, {25000, 25000}).archives;
    ASSERT_EQ(single.size(), 1u);
    for (size_t given = 1; given <= 2; ++given) {
        SCOPED_TRACE("given up after disk " + std::to_string(given));
        fs::remove_all(c.path());
        fs::create_directory(c.path());
        c.Write("DATA/USER.TXT", "the user's\r\n");
        for (size_t disk = 0; disk < given; ++disk) ASSERT_EQ(Extract(split[disk]), Done) << sim::Output();
        EXPECT_EQ(Names(Arrived()), (std::vector<std::string>{"DATA/", "DATA/QXUNZIP.$$$", "DATA/USER.TXT", "QXUNZIP.REL"}));
        ASSERT_EQ(Extract(single[0]), Done) << sim::Output();
        EXPECT_EQ(Names(Arrived()), (std::vector<std::string>{"DATA/", "DATA/USER.TXT", "README.TXT"}));
        EXPECT_EQ(c.Read("DATA/USER.TXT"), "the user's\r\n");
    }
}

TEST_F(SplitTest, ALaterDiskWithoutItsFirstIsRefused) {
    EXPECT_EQ(Extract(disks[0][1]), StartExit) << sim::Output();
    EXPECT_NE(sim::Output().find("QXUNZIP: A:\\QX.EXE: its first part is missing"), std::string::npos) << sim::Output();
    EXPECT_TRUE(Arrived().empty());
}

TEST_F(SplitTest, AReadOnlyUsersFileGoesOnlyWhenTheSplitFileIsWhole) {
    std::string users(7400, 'u');
    c.Write("GAME.EXE", users);
    chmod(c.At("GAME.EXE").c_str(), 0444);
    for (size_t disk = 0; disk < 2; ++disk) {
        ASSERT_EQ(Extract(disks[0][disk]), Done) << sim::Output();
        EXPECT_EQ(c.Read("GAME.EXE"), users) << "after disk " << disk + 1;
    }
    ASSERT_EQ(Extract(disks[0][2]), Done) << sim::Output();
    EXPECT_TRUE(c.Read("GAME.EXE") == game[0]);
    EXPECT_TRUE(ReadOnly(c.At("GAME.EXE"))) << "the split file's read-only attribute came along";
    EXPECT_EQ(Names(Arrived()), (std::vector<std::string>{"GAME.EXE", "README.TXT"}));
}

TEST_F(ExtractTest, AUsersFileIsReplacedOnlyByAWholeOne) {
    std::string users = streams::Prose(7400, 30), big = streams::Random(100000, 31);
    ZipEntry corrupted = Stored("USER.DAT", big);
    corrupted.data[5000] ^= 1;
    const struct {
        const char* name;
        std::vector<ZipEntry> entries;
        sim::Fault fault;
        int exit;
    } cases[] = {
        {"disk full", {Good, Stored("USER.DAT", big)}, {0x40, 6, 1, 0, sim::ShortTransfer, 100}, FullExit},
        {"CRC error", {Good, corrupted}, {}, CrcExit},
        {"read error", {Good, Stored("USER.DAT", big)}, {0x3F, 5, 11, 1, 30}, DamagedExit},
        {"the earlier file cannot move aside", {Good, Stored("USER.DAT", big)}, {0x56, sim::AnyHandle, 1, 1, 5}, CreateExit},
        {"the new file cannot move into place", {Good, Stored("USER.DAT", big)}, {0x56, sim::AnyHandle, 2, 1, 5}, CreateExit},
        {"whole", {Good, Stored("USER.DAT", big)}, {}, Done},
    };
    for (bool readOnly : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (readOnly ? ", read-only" : ""));
            fs::remove_all(this->c.path());
            fs::create_directory(this->c.path());
            this->c.Write("USER.DAT", users);
            if (readOnly) chmod(this->c.At("USER.DAT").c_str(), 0444);
            sim::NextRun().fault = c.fault;
            EXPECT_EQ(Extract(ZipArchive(Prefix, c.entries)), c.exit) << sim::Output();
            EXPECT_EQ(Names(Arrived()), (std::vector<std::string>{"GOOD.TXT", "USER.DAT"})) << "no temporary file left";
            EXPECT_TRUE(this->c.Read("USER.DAT") == (c.exit == Done ? big : users));
            EXPECT_EQ(ReadOnly(this->c.At("USER.DAT")), readOnly && c.exit != Done);
        }
}

// What a run stopped while it replaced SUB\USER.DAT (Ctrl-Break, a reset) leaves, at each point on
// the way: the user's earlier file waits under its name in the folder QXUNZIP.OLD beside it. The
// next run of the archive puts it back where it is the only copy, or removes it where the new file
// arrived, and a failure of that run leaves the user's file as it was.
TEST_F(ExtractTest, AReplacementStoppedOnTheWayIsSortedOutByTheNextRun) {
    const std::string users = streams::Prose(7400, 40), big = streams::Random(50000, 41);
    ZipEntry corrupted = Stored("SUB/USER.DAT", big);
    corrupted.data[5000] ^= 1;
    const std::string whole = ZipArchive(Prefix, {Good, Stored("SUB/USER.DAT", big)}), failing = ZipArchive(Prefix, {Good, corrupted});
    const struct {
        const char* name;
        std::map<std::string, std::string> left;   // SUB's files as the stopped run left them
    } stops[] = {
        {"the aside folder made", {{"USER.DAT", users}, {"QXUNZIP.OLD/", ""}, {"QXUNZIP.$$$", big}}},
        {"the user's file moved aside", {{"QXUNZIP.OLD/USER.DAT", users}, {"QXUNZIP.$$$", big}}},
        {"the new file moved in", {{"QXUNZIP.OLD/USER.DAT", users}, {"USER.DAT", big}}},
        {"the earlier file removed", {{"QXUNZIP.OLD/", ""}, {"USER.DAT", big}}},
    };
    for (const auto& stop : stops)
        for (bool fails : {false, true}) {
            SCOPED_TRACE(std::string(stop.name) + (fails ? ", then a CRC error" : ""));
            fs::remove_all(c.path());
            fs::create_directory(c.path());
            for (const auto& [name, bytes] : stop.left)
                if (name.back() == '/')
                    fs::create_directories(c.At("SUB/" + name));
                else
                    c.Write("SUB/" + name, bytes);
            bool usersOnlyAside = stop.left.count("QXUNZIP.OLD/USER.DAT") && !stop.left.count("USER.DAT");
            EXPECT_EQ(Extract(fails ? failing : whole), fails ? CrcExit : Done) << sim::Output();
            EXPECT_EQ(Names(Arrived()), (std::vector<std::string>{"GOOD.TXT", "SUB/", "SUB/USER.DAT"})) << "nothing of the extractor's own left";
            std::string kept = stop.left.count("USER.DAT") ? stop.left.at("USER.DAT") : users;
            EXPECT_TRUE(c.Read("SUB/USER.DAT") == (fails ? kept : big)) << (usersOnlyAside ? "the user's only copy put back" : "");
        }
}

// A file of the aside folder's name (an older extractor's, or the user's) is not the extractor's to
// judge: a file that must be replaced beside it is refused for that reason, and nothing changes.
TEST_F(ExtractTest, AFileNamedAsTheAsideFolderIsRefusedForWhatItIs) {
    const std::string users = "user's\r\n", old = "left by someone\r\n";
    c.Write("SUB/USER.DAT", users);
    c.Write("SUB/QXUNZIP.OLD", old);
    EXPECT_EQ(Extract(ZipArchive(Prefix, {Good, Stored("SUB/NEW.DAT", "new"), Stored("SUB/USER.DAT", "product's")})), AsideExit) << sim::Output();
    EXPECT_NE(sim::Output().find("QXUNZIP: SUB/USER.DAT: a file QXUNZIP.OLD beside it stands in the way\r\n"), std::string::npos)
        << sim::Output();
    EXPECT_EQ(Names(Arrived()), (std::vector<std::string>{"GOOD.TXT", "SUB/", "SUB/NEW.DAT", "SUB/QXUNZIP.OLD", "SUB/USER.DAT"}))
        << "a new file beside it arrives, no temporary file is left";
    EXPECT_EQ(c.Read("SUB/USER.DAT"), users);
    EXPECT_EQ(c.Read("SUB/QXUNZIP.OLD"), old);
}

TEST_F(ExtractTest, EachFailureNamesItsFileAndReasonWaitsForAKeyAndEndsWithItsCode) {
    std::string big = streams::Random(100000, 4);
    ZipEntry corrupted = Stored("BAD.DAT", big);
    corrupted.data[5000] ^= 1;
    ZipEntry laterPart = Stored("HALF.DAT", "second half");
    laterPart.isPart = true, laterPart.partOffset = 11, laterPart.wholeSize = 22;
    const struct {
        const char* name;
        std::vector<ZipEntry> entries;
        sim::Fault fault;
        int exit;
        const char* message;
        std::vector<std::string> kept;   // on C: afterwards
    } cases[] = {
        {"disk full", {Good, Stored("BIG.DAT", big)}, {0x40, 6, 1, 0, sim::ShortTransfer, 100}, FullExit,
         "QXUNZIP: BIG.DAT: the disk is full; the partial file was removed", {"GOOD.TXT"}},
        {"read error", {Good, Stored("BIG.DAT", big)}, {0x3F, 5, 11, 1, 30}, DamagedExit,
         "QXUNZIP: BIG.DAT: the archive is damaged or cut short", {"GOOD.TXT"}},
        {"cannot create", {Good, Stored("BIG.DAT", big)}, {0x3C, sim::AnyHandle, 1, 0, 5}, CreateExit,
         "QXUNZIP: BIG.DAT: cannot create the file or its folder", {"GOOD.TXT"}},
        {"own file", {Good}, {0x3D, sim::AnyHandle, 0, 1, 2}, 1, "QXUNZIP: cannot open its own program file", {}},
        {"CRC", {Good, corrupted}, {}, CrcExit, "QXUNZIP: BAD.DAT: CRC error: the file arrived damaged and was removed", {"GOOD.TXT"}},
        {"part without its start", {Good, laterPart}, {}, StartExit, "QXUNZIP: HALF.DAT: its first part is missing", {"GOOD.TXT"}},
        {"to drive A:", {Good, Stored("A:X", "x")}, {}, OutsideExit, "QXUNZIP: A:X: refused: the name reaches outside", {"GOOD.TXT"}},
        {"to A:'s root", {Good, Stored("A:\\X", "x")}, {}, OutsideExit, "QXUNZIP: A:\\X: refused", {"GOOD.TXT"}},
        {"up", {Good, Stored("..\\X", "x")}, {}, OutsideExit, "QXUNZIP: ..\\X: refused", {"GOOD.TXT"}},
        {"root", {Good, Stored("/X", "x")}, {}, OutsideExit, "QXUNZIP: /X: refused", {"GOOD.TXT"}},
        {"device", {Good, Stored("DATA/CON", "x")}, {}, DeviceExit, "QXUNZIP: DATA/CON: refused: the name of a DOS device", {"GOOD.TXT"}},
        {"a driver's device", {Good, Stored("EMMXXXX0", "x")}, {}, DeviceExit, "QXUNZIP: EMMXXXX0: refused: the name of a DOS device", {"GOOD.TXT"}},
        {"a driver's device with an extension", {Good, Stored("EMMXXXX0.TXT", "x")}, {}, DeviceExit, "QXUNZIP: EMMXXXX0.TXT: refused: the name of a DOS device", {"GOOD.TXT"}},
        {"a driver's device in a folder", {Good, Stored("DATA/MSCD001", "x")}, {}, DeviceExit, "QXUNZIP: DATA/MSCD001: refused: the name of a DOS device", {"DATA/", "GOOD.TXT"}},
        {"the extractor's own name", {Good, Stored("DATA/QXUNZIP.OLD", "x")}, {}, CreateExit, "QXUNZIP: DATA/QXUNZIP.OLD: cannot create", {"GOOD.TXT"}},
        {"a folder of the extractor's aside name", {Good, Stored("DATA/QXUNZIP.OLD/", "")}, {}, CreateExit, "QXUNZIP: DATA/QXUNZIP.OLD/: cannot create", {"GOOD.TXT"}},
        {"a file in such a folder", {Good, Stored("DATA/QXUNZIP.OLD/X.DAT", "x")}, {}, CreateExit, "QXUNZIP: DATA/QXUNZIP.OLD/X.DAT: cannot create", {"GOOD.TXT"}},
        {"no DOS name", {Good, Stored("A\x01.TXT", "x")}, {}, NotDosExit, "QXUNZIP: A?.TXT: refused: not a DOS name", {"GOOD.TXT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(this->c.path());
        fs::create_directory(this->c.path());
        sim::NextRun().fault = c.fault;
        sim::NextRun().drivers = {"EMMXXXX0", "MSCD001"};   // drivers the simulated PC has loaded
        EXPECT_EQ(Extract(ZipArchive(Prefix, c.entries)), c.exit) << sim::Output();
        EXPECT_NE(sim::Output().find(c.message), std::string::npos) << sim::Output();
        EXPECT_NE(sim::Output().find("Press any key to continue."), std::string::npos);
        EXPECT_EQ(sim::Machine().keysTaken, 1u);
        std::vector<std::string> kept;
        for (const auto& [name, bytes] : Arrived()) kept.push_back(name);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(std::distance(fs::directory_iterator(a.path()), {}), 1) << "A: holds only QX.EXE";
    }
}

}  // namespace
