// patch_test.cpp: FindMarker, FoundOwnBlock, WritePatch and ClosePatch on files of a simulated drive, and the
// simulated DOS's guard on file writes.
#include <sys/stat.h>

#include <cstring>

#include "harness.h"

namespace {

using harness::Folder;

const std::string Marker = std::string("Patch") + "Location";
const std::string Behind = std::string("\"\0\x5E\x08 \"", 6);
constexpr int MarkerToArea = 13 + 6;

std::string Filler(size_t n) { return std::string(n, '.'); }

// `before` filler bytes, `lead`, then a block of the delivered form: 153 bytes past the lead.
std::string Marked(size_t before, const std::string& lead = "") {
    return Filler(before) + lead + Marker + Behind + std::string(130, 'a') + std::string("\"\0\xFF\xFF", 4);
}

Text Name(const std::string& name) { return Text(name.data(), uint16_t(name.size())); }

class PatchTest : public harness::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        harness::WorkOnDriveC(drive, sim::WritesWithin(3000 + MarkerToArea, ConfigAreaSize));
    }

    bool AnyHandleOpen() const {
        for (const sim::FileHandle& f : sim::Machine().files)
            if (f.open) return true;
        return false;
    }

    Folder drive;
};

struct FindCase {
    const char* label;
    std::string file;           // INSTALL.COM's bytes
    int position;               // where the area begins, -1 when FindMarker must fail
    std::string path = "INSTALL.COM";
    sim::Fault fault = {};
    bool kept = true;           // whether a write behind a find reaches the file and is read back
    bool keepsWrites = true;    // false: the disk takes a write and keeps nothing
};

TEST_F(PatchTest, FindMarkerFindsOnlyAWholeMarkerInTheWindow) {
    const size_t bigFiller = 65536 - 153 - 100;
    const FindCase cases[] = {
        {"marker in the window", Marked(3000), 3000 + MarkerToArea},
        {"behind a lone first piece", Marked(3000, "Patch.."), 3007 + MarkerToArea},
        {"broken partial match is not retried", Marked(3000, "P"), -1},
        {"marker starts at the window start", Marked(3000) + Filler(1847), 3000 + MarkerToArea},
        {"marker starts one byte before it", Marked(3000) + Filler(1848), -1},
        {"marker far before the window", Marked(100) + Filler(3000), -1},
        {"file exactly the window", Marked(2000 - 153), 2000 - 153 + MarkerToArea},
        {"file shorter than the window", Marked(100), -1},
        {"end of file inside a match", Filler(3000) + "PatchLoc", -1},
        {"area would begin at the end of the file", Filler(3000) + Marker + Behind, -1},
        {"area would wrap past 64 KB", Filler(65535 - 13) + Marker, -1},
        {"largest patchable file", Marked(bigFiller - 1) + Filler(100), int(bigFiller - 1 + MarkerToArea)},
        {"file of 64 KB", Marked(bigFiller) + Filler(100), -1},
        {"read error inside the match", Marked(3000), -1, "INSTALL.COM", {0x3F, sim::AnyHandle, 3000 - 1153 + 2, 1, 30}},
        // FindMarker makes two seeks; every one after them fails.
        {"seek refused before the write", Marked(3000), 3000 + MarkerToArea, "INSTALL.COM", {0x42, sim::AnyHandle, 2, 0, 1}, false},
        {"a disk that keeps no write", Marked(3000), 3000 + MarkerToArea, "INSTALL.COM", {}, false, false},
        {"the path DOS gives, drive and directory", Marked(3000), 3000 + MarkerToArea, "C:\\INSTALL.COM"},
        {"empty path", Marked(3000), -1, ""},
        {"a path naming no file", Marked(3000), -1, "SETUP.COM"},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.label);
        sim::NextRun().drives['C'].keepsWrites = c.keepsWrites;
        sim::Reset();
        sim::NextRun().fault = c.fault;
        sim::NextRun().guest.mayWrite = c.position < 0 ? nullptr : sim::WritesWithin(uint32_t(c.position), ConfigAreaSize);
        drive.Write("INSTALL.COM", c.file);

        bool found = FindMarker(Name(c.path));
        EXPECT_EQ(found, c.position >= 0);
        std::string expected = c.file;
        if (found) {
            EXPECT_EQ(WritePatch(Text("ABCD")), c.kept);
            // A second write lands where the first did: the area stays where it was found.
            EXPECT_EQ(WritePatch(Text("XY")), c.kept);
        }
        if (c.position >= 0 && c.kept) expected.replace(size_t(c.position), 4, "XYCD");
        ClosePatch();
        EXPECT_FALSE(AnyHandleOpen());
        EXPECT_TRUE(drive.Read("INSTALL.COM") == expected) << "the file changed outside the writes";
    }
}

// The block found is this program's only where every byte of it is the one loaded.
TEST_F(PatchTest, FoundOwnBlockComparesTheWholeBlock) {
    const std::string own(reinterpret_cast<const char*>(ConfigBlock), ConfigBlockSize);
    const size_t area = ConfigAreaOffset;
    struct Case {
        const char* label;
        std::string block;
        bool own;
    } cases[] = {
        {"the loaded block", own, true},
        {"one area byte differs", std::string(own).replace(area + 10, 1, "#"), false},
        {"the end word differs", std::string(own).replace(ConfigBlockSize - 1, 1, "#"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sim::Reset();
        drive.Write("INSTALL.COM", Filler(3000) + c.block + std::string(1, '\0'));
        ASSERT_TRUE(FindMarker(Name("INSTALL.COM")));
        EXPECT_EQ(FoundOwnBlock(), c.own);
        ClosePatch();
    }
}

// The name with its 00h and the joined marker are texts: a space too full for either finds nothing
// and opens nothing. Behind a text cut short the space holds 00h here, so that a name cut before
// its 00h would still open the file, and a marker cut short would match the decoy in the window.
TEST_F(PatchTest, ATextSpaceTooFullForTheNameOrTheMarkerFindsNothing) {
    const std::string file = Filler(3000) + "PatchLocatio" + std::string(1, '\0') + Marked(10);
    // Held while the name is made: its 00h (3 bytes), then the name (14); then the marker (15).
    struct Case { uint16_t room; bool found; } cases[] = {{0, false}, {16, false}, {28, false}, {29, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        sim::Reset();
        drive.Write("INSTALL.COM", file);
        {
            TextBuilder all(uint16_t(TextSpaceFree() - 2));
            std::memset(all.Bytes(), 0, all.Capacity());
            all.Finish();
        }
        EmptyTextSpace();
        const Text path = Name("INSTALL.COM");
        TextBuilder filler(uint16_t(TextSpaceFree() - 2 - c.room));
        Text held = filler.Finish();
        ASSERT_EQ(TextSpaceFree(), c.room);
        EXPECT_EQ(FindMarker(path), c.found);
        ClosePatch();
        EXPECT_FALSE(AnyHandleOpen());
        EXPECT_TRUE(drive.Read("INSTALL.COM") == file);
    }
}

TEST_F(PatchTest, FilesThatCannotBeOpenedForWritingAreLeftAsTheyWere) {
    struct Case {
        const char* label;
        bool present, readOnly;
        sim::Fault fault;
    };
    const Case cases[] = {
        {"no INSTALL.COM here", false, false, {}},
        {"read-only", true, true, {}},
        {"open refused", true, false, {0x3D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Folder folder;
        sim::NextRun().drives['C'].folder = folder.path();
        sim::Reset();
        sim::NextRun().fault = c.fault;
        if (c.present) folder.Write("INSTALL.COM", Marked(3000));
        if (c.readOnly) chmod((folder.path() + "/INSTALL.COM").c_str(), 0444);

        EXPECT_EQ(FindMarker(Name("INSTALL.COM")), false);
        ClosePatch();
        EXPECT_FALSE(AnyHandleOpen());
        if (c.present)
            EXPECT_TRUE(folder.Read("INSTALL.COM") == Marked(3000));
        else
            EXPECT_TRUE(folder.List().empty());
    }
}

TEST_F(PatchTest, TheOpenFileIsDeniedToOthersUntilClosed) {
    drive.Write("INSTALL.COM", Marked(3000));
    ASSERT_TRUE(FindMarker(Name("INSTALL.COM")));
    EXPECT_EQ(sim::Machine().files[0].access, 0x92);

    static const char name[] = "INSTALL.COM";
    auto openForReading = [] {
        Registers r{};
        r.ax = 0x3D00;
        r.ds = DataSegment();
        r.dx = NearOffset(name);
        Interrupt(0x21, r);
        return r;
    };
    EXPECT_TRUE(openForReading().carry);
    ClosePatch();
    Registers again = openForReading();
    EXPECT_FALSE(again.carry);
    Registers close{};
    close.ax = 0x3E00;
    close.bx = again.ax;
    Interrupt(0x21, close);
}

TEST_F(PatchTest, AShortWriteIsReported) {
    drive.Write("INSTALL.COM", Marked(3000));
    sim::NextRun().fault = {0x40, sim::FirstFileHandle, 0, 1, sim::ShortTransfer, 1};
    ASSERT_TRUE(FindMarker(Name("INSTALL.COM")));
    EXPECT_FALSE(WritePatch(Text("ABC")));
    ClosePatch();
}

// The guard itself must be able to catch a write that strays from the area.
TEST_F(PatchTest, TheGuardCountsEveryFileWriteOutsideTheArea) {
    struct Case {
        const char* label;
        uint32_t at;
        uint16_t count;
        bool stray;
    };
    const uint32_t area = 3000 + MarkerToArea;
    const Case cases[] = {
        {"whole area", area, 130, false},
        {"one byte before it", area - 1, 1, true},
        {"running past its end", area + 1, 130, true},
        {"cutting the file", area, 0, true},
    };
    static const char name[] = "INSTALL.COM";
    static const uint8_t bytes[130] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sim::Reset();
        drive.Write("INSTALL.COM", Marked(3000));
        Registers r{};
        r.ax = 0x3D02;
        r.ds = DataSegment();
        r.dx = NearOffset(name);
        Interrupt(0x21, r);
        ASSERT_FALSE(r.carry);
        uint16_t handle = r.ax;
        r = Registers{};
        r.ax = 0x4200;
        r.bx = handle;
        r.cx = uint16_t(c.at >> 16);
        r.dx = uint16_t(c.at);
        Interrupt(0x21, r);
        r = Registers{};
        r.ax = 0x4000;
        r.bx = handle;
        r.cx = c.count;
        r.ds = DataSegment();
        r.dx = NearOffset(bytes);
        Interrupt(0x21, r);
        EXPECT_EQ(sim::Machine().strayFileWrites, c.stray ? 1u : 0u);
        sim::Machine().strayFileWrites = 0;
    }
}

}  // namespace
