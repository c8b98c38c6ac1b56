// try_test.cpp: try as a release gate: the images checked against the disk count before the run
// (and by check of disk 1), and the installed files compared with what the release installs (in DOSBox 0.74, headless).
#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "qxconf_run.h"

namespace {

using namespace qxconf_run;
namespace fs = std::filesystem;

// The pixel lines of an 8-bit RGB PNG, each 3 bytes a pixel; none when it is no such PNG.
std::vector<std::string> PngLines(const std::string& png, uint32_t& width) {
    auto big = [&](size_t at) { return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 | uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]); };
    std::string packed;
    uint32_t height = 0;
    for (size_t at = 8; at + 12 <= png.size(); at += 12 + big(at)) {
        std::string kind = png.substr(at + 4, 4), data = png.substr(at + 8, big(at));
        if (kind == "IHDR") width = big(at + 8), height = big(at + 12);
        if (kind == "IDAT") packed += data;
    }
    std::string raw(size_t(width * 3 + 1) * height, '\0');
    uLongf size = raw.size();
    if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK || size != raw.size())
        return {};
    std::vector<std::string> lines;
    for (uint32_t y = 0; y < height; ++y) lines.push_back(raw.substr(size_t(y) * (width * 3 + 1) + 1, width * 3));
    return lines;
}

TEST_F(ReleaseFileTest, TryWebAndCheckOfDiskOneNameEachDiskMissingOrOneTooMany) {
    ASSERT_EQ(Build(Every("out") + "[web]\nout = \"page\"\nname = \"QX\"\n").status, 0);
    std::string out = release.path() + "/out", disk1 = out + "/DISK1.IMG";
    Result whole = Qxconf(scratch, {"check", disk1});
    EXPECT_EQ(whole.status, 0) << whole.out;
    const struct {
        const char* name;
        std::vector<std::string> remove, add;   // images taken away, copies of DISK2.IMG put in
        std::vector<std::string> lines;
    } cases[] = {
        {"the last disk renamed", {"DISK3.IMG"}, {"DISK4.IMG"}, {"/DISK3.IMG is missing", "/DISK4.IMG is one disk more than INSTALL.COM asks for"}},
        {"the last disk gone", {"DISK4.IMG"}, {}, {"/DISK3.IMG is missing"}},
        {"one disk more", {}, {"DISK3.IMG", "DISK4.IMG"}, {"/DISK4.IMG is one disk more than INSTALL.COM asks for"}},
    };
    fs::copy_file(out + "/DISK3.IMG", out + "/DISK4.IMG");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : c.remove) fs::remove(out + "/" + name);
        for (const std::string& name : c.add) fs::copy_file(out + "/DISK2.IMG", out + "/" + name, fs::copy_options::overwrite_existing);
        std::string checked, listed, webListed;
        for (const std::string& line : c.lines) {
            webListed += release.path() + "/qx.toml:3: INSTALL.COM on " + disk1 + " asks for 3 disks: " + out + line + "\n";
            listed += "INSTALL.COM on " + disk1 + " asks for 3 disks: " + out + line + "\n";
            checked += disk1 + "::INSTALL.COM: DiskCount 3: " + out + line + "\n";
        }
        Result r = Qxconf(scratch, {"try", out, "--headless", "--dosbox", "/nonexistent/dosbox"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "qxconf: " + listed);
        Result web = Qxconf(scratch, {"web", release.path() + "/qx.toml"});
        EXPECT_EQ(web.status, 1);
        EXPECT_EQ(web.err, "qxconf: " + webListed);
        EXPECT_FALSE(release.Exists("page"));
        Result check = Qxconf(scratch, {"check", disk1});
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.out, checked);
    }

    // A DiskCount below 1 on disk 1 (written past set, which refuses it) is refused as such by all three.
    ASSERT_EQ(Shell("MTOOLS_SKIP_CHECK=1 mcopy -o -i " + disk1 + " ::INSTALL.COM " + work.path() + "/ONDISK.COM && echo ok"), "ok\n");
    size_t area = nlohmann::json::parse(Qxconf(scratch, {"show", work.path() + "/ONDISK.COM", "--json"}).out)["area"];
    std::string program = work.Read("ONDISK.COM");
    size_t count = program.find('\xB3', area) + 1, padding = program.find("  ", count);
    ASSERT_EQ(program.substr(count, 2), "3\xB3");
    program.erase(padding, 1);
    program.insert(count, "-");
    work.Write("ONDISK.COM", program);
    ASSERT_EQ(Shell("MTOOLS_SKIP_CHECK=1 mcopy -o -i " + disk1 + " " + work.path() + "/ONDISK.COM ::INSTALL.COM && echo ok"), "ok\n");
    const std::string below = "asks for -3 disks: below 1, no count of disks: a release has DISK1.IMG at least\n";
    Result r = Qxconf(scratch, {"try", out, "--headless", "--dosbox", "/nonexistent/dosbox"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qxconf: INSTALL.COM on " + disk1 + " " + below);
    Result web = Qxconf(scratch, {"web", release.path() + "/qx.toml"});
    EXPECT_EQ(web.status, 1);
    EXPECT_EQ(web.err, "qxconf: " + release.path() + "/qx.toml:3: INSTALL.COM on " + disk1 + " " + below);
    Result check = Qxconf(scratch, {"check", disk1});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find(disk1 + "::INSTALL.COM: DiskCount -3: below 1, no count of disks"), std::string::npos) << check.out;
}

TEST_F(ReleaseFileTest, TryComparesTheInstalledFilesWithTheRelease) {
    ASSERT_EQ(Build(Every("out")).status, 0);
    std::string out = release.path() + "/out";
    Result same = Qxconf(scratch, {"try", out, "--headless"});
    EXPECT_EQ(same.status, 0) << same.out << same.err;
    EXPECT_NE(same.out.find("Every installed file has the size and CRC-32 of the release's\n"), std::string::npos) << same.out;

    // A disk whose README.TXT is no longer the one the build put there.
    release.Write("other/README.TXT", "READ ME\r\n");
    ASSERT_EQ(Shell("MTOOLS_SKIP_CHECK=1 mcopy -o -i " + out + "/DISK1.IMG " + release.path() + "/other/README.TXT ::README.TXT && echo ok"), "ok\n");
    Result differs = Qxconf(scratch, {"try", out, "--headless", "--json", "--png", work.path() + "/end.png", "--png-entry", work.path() + "/entry.png"});
    EXPECT_EQ(differs.status, 1);
    nlohmann::json data = nlohmann::json::parse(differs.out);
    EXPECT_EQ(data["completed"], true);
    EXPECT_EQ(data["differences"], nlohmann::json::array({"README.TXT: 9 bytes, CRC-32 26F0F0FC; the release installs 9 bytes, CRC-32 0D19C57D"}));

    // The pictures: 80 by 25 cells of 8 by 16 pixels. On the final one, a cell row is of one colour
    // where its text is blank (the cursor's underline aside); on the entry one, on the blue of
    // "white on blue", the cursor stands behind the offered path on the prompt's row.
    std::vector<std::string> screen = data["screen"];
    const std::string blue("\x00\x00\xAA", 3), white("\xFF\xFF\xFF", 3);
    uint32_t width = 0;
    std::vector<std::string> end = PngLines(work.Read("end.png"), width);
    ASSERT_EQ(end.size(), 400u);
    ASSERT_EQ(width, 640u);
    ASSERT_EQ(screen.size(), 25u);
    for (size_t row = 0; row < 25; ++row) {
        bool blank = true;
        for (size_t y = row * 16; y < row * 16 + 13; ++y)
            for (size_t x = 0; x < width; ++x) blank = blank && end[y].compare(x * 3, 3, end[row * 16], 0, 3) == 0;
        EXPECT_EQ(blank, screen[row].empty()) << row << ": " << screen[row];
    }
    std::vector<std::string> entry = PngLines(work.Read("entry.png"), width);
    ASSERT_EQ(entry.size(), 400u);
    const size_t prompt = 10, cursor = std::string(" PRESS ENTER to ACCEPT: C:\\GAMES\\QX").size();
    for (size_t y = 0; y < 16; ++y)
        EXPECT_EQ(entry[prompt * 16 + y].substr(cursor * 24, 24), y == 13 || y == 14 ? white + white + white + white + white + white + white + white
                                                                                      : blue + blue + blue + blue + blue + blue + blue + blue) << y;
}

TEST_F(QxconfTest, TryEndsWithTheExtractorsReasonWhereItWaitsForAKey) {
    // An archive of our extractor whose second name DOS cannot create: it says so, and waits for a key.
    harness::Folder parts;
    parts.Write("zip/OK.TXT", "ok");
    parts.Write("zip/caf\xC3\xA9.txt", "UTF-8");
    ASSERT_EQ(Shell("cd " + parts.path() + "/zip && zip -q ../c.zip OK.TXT caf\xC3\xA9.txt && cat " QXUNZIP_PATH " ../c.zip > ../QX.EXE && echo ok"), "ok\n");
    std::string out = work.path() + "/out";
    ASSERT_EQ(Qxconf(scratch, {"disks", file, "--size", "1.44M", "--out", out, "--archive", "QX", "--program", parts.path() + "/QX.EXE", "SpaceNeeded=100000"}).status, 0);
    Result r = Qxconf(scratch, {"try", out, "--headless", "--json", "--limit", "60"});
    EXPECT_EQ(r.status, 1);
    nlohmann::json data = nlohmann::json::parse(r.out);
    std::vector<std::string> screen = data["screen"];
    EXPECT_NE(std::find(screen.begin(), screen.end(), "QXUNZIP: caf\u251C\u2310.txt: cannot create the file or its folder"), screen.end()) << r.out;
    EXPECT_NE(std::find(screen.begin(), screen.end(), " ERROR!  A:\\QX.EXE ended with code 5."), screen.end()) << r.out;
}

TEST_F(QxconfTest, TryOnATimeOutPrintsTheScreenAsItStoodThen) {
    // An archive program that says so and then asks whether a key is there, for ever.
    harness::Folder parts;
    parts.Write("WAIT.COM", std::string("\xBA\x0D\x01\xB4\x09\xCD\x21\xB4\x0B\xCD\x21\xEB\xFAWaiting for Godot$"));
    std::string out = work.path() + "/out";
    ASSERT_EQ(Qxconf(scratch, {"disks", file, "--size", "1.44M", "--out", out, "--archive", "WAIT", "--program", parts.path() + "/WAIT.COM", "SpaceNeeded=1000"}).status, 0);
    Result r = Qxconf(scratch, {"try", out, "--headless", "--limit", "5"});
    EXPECT_EQ(r.status, 1);
    const std::string lead = "qxconf: DOSBox did not finish within 5 s. The screen as it stood then (when the run last asked for a key):\n";
    EXPECT_EQ(r.err.substr(0, lead.size()), lead);
    EXPECT_NE(r.err.find("\n IS THIS CORRECT?  <Y/N> - C:\\QX\n\nWaiting for Godot\n"), std::string::npos) << r.err;
}

}  // namespace
