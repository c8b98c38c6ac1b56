// try_test.cpp: try as a release gate: the images checked against the disk count before the run
// (and by check of disk 1), and the installed files compared with what the release installs (in DOSBox 0.74, headless).
#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "qxconf_run.h"

namespace {

using namespace qxconf_run;
namespace fs = std::filesystem;

TEST_F(ReleaseFileTest, TryAndCheckOfDiskOneNameEachDiskMissingOrOneTooMany) {
    ASSERT_EQ(Build(Every("out")).status, 0);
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
        std::string refused = "qxconf: " + out + ": INSTALL.COM on DISK1.IMG asks for 3 disks:\n", checked;
        for (const std::string& line : c.lines) {
            refused += "  " + out + line + "\n";
            checked += disk1 + "::INSTALL.COM: DiskCount 3: " + out + line + "\n";
        }
        Result r = Qxconf(scratch, {"try", out, "--headless", "--dosbox", "/nonexistent/dosbox"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, refused);
        Result check = Qxconf(scratch, {"check", disk1});
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.out, checked);
    }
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
    Result differs = Qxconf(scratch, {"try", out, "--headless", "--json"});
    EXPECT_EQ(differs.status, 1);
    nlohmann::json data = nlohmann::json::parse(differs.out);
    EXPECT_EQ(data["completed"], true);
    EXPECT_EQ(data["differences"], nlohmann::json::array({"README.TXT: 9 bytes, CRC-32 26F0F0FC; the release installs 9 bytes, CRC-32 0D19C57D"}));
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

}  // namespace
