// release_check_test.cpp: check RELEASE-FILE, the dry run, and build print every problem of a
// broken release at once, in line order, each at its line, exit 1 and leave the output folder as
// it was; a release that holds is reported with its disks.
#include <unistd.h>

#include <map>

#include <nlohmann/json.hpp>

#include "qxconf_run.h"

namespace {

using namespace qxconf_run;

TEST_F(ReleaseFileTest, CheckAndBuildPrintEveryProblemAtOnceInLineOrder) {
    release.Write("out/NOTES.TXT", "the distributor's own");
    release.Write("bad/README.TXT", "read me");
    release.Write("bad/LONGFILENAME.TXT", "no DOS name");
    release.Write("bad/SUB/CON.TXT", "a device");
    release.Write("good/README.TXT", "read me");
    ASSERT_EQ(symlink("/etc/passwd", (release.path() + "/bad/ETC").c_str()), 0);
    const std::string f = release.path() + "/qx.toml", out = release.path() + "/out", bad = release.path() + "/bad";
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"disks, values and the output folder",
         "program = \"INSTALL.COM\"\nout = \"out\"\n[disks]\nsize = \"360K\"\nlabel = \"STARFALL DISK\"\ncluster = 1000\nproduct = \"bad\"\n"
         "[values]\nExitInTarget = \"yes\"\nSpaceNeeded = \"lots\"\nDefaultPath = 'A:\\STARFALL'\nDiskCount = 2\n",
         {f + ":2: " + out + ": not an empty folder; the release goes into a new or empty one",
          f + ":5: label \"STARFALL DISK\": with the disk number behind it, STARFALL DISK1 is no volume label: 1 to 11 of the characters a DOS name holds or spaces, no dot, and no space first",
          f + ":6: a cluster of 1000 bytes: FAT clusters are a power of two from 512 to 65536 bytes",
          f + ":7: " + bad + "/ETC is a link to /etc/passwd, outside the product folder, which the product does not take in",
          f + ":7: " + bad + "/LONGFILENAME.TXT is no DOS name: a name of 1 to 8 characters, then optionally a dot and an extension of 1 to 3 characters",
          f + ":7: " + bad + "/SUB is a folder: the copy mode copies only the files of each disk's root; the pack mode (pack in [disks], disks --pack) takes the product with its subfolders",
          f + ":9: ExitInTarget \"YES\": is neither Y nor N (the run takes any text but Y as no, YES included)",
          f + ":10: SpaceNeeded \"LOTS\": The space needed is a number of bytes up to 2147483647.",
          f + ":11: DefaultPath \"A:\\STARFALL\": a floppy drive, where the installation's own disk stands; give a hard disk's path such as C:\\GAME",
          f + ":12: DiskCount follows from the disks and cannot be given"}},
        {"the file's keys, the program and the pack's names",
         "program = \"MISSING.COM\"\nout = \"new\"\ncolour = 1\n[disks]\nsize = \"720\"\npack = \"bad\"\n",
         {f + ":1: " + release.path() + "/MISSING.COM: cannot be read: No such file or directory",
          f + ":3: no key \"colour\" at the top; program, out, [disks], [values] or [web]",
          f + ":5: no disk size 720; one of 360K, 720K, 1.2M, 1.44M",
          f + ":6: " + bad + "/ETC is a link to /etc/passwd, outside the product folder, which the product does not take in",
          f + ":6: " + bad + "/LONGFILENAME.TXT is no DOS name: a name of 1 to 8 characters, then optionally a dot and an extension of 1 to 3 characters",
          f + ":6: " + bad + "/SUB/CON.TXT is the name of a DOS device, which DOS opens in place of a file whatever the extension (CON)"}},
        {"an archive mode without programs, and a backslash read as an escape",
         "program = \"INSTALL.COM\"\nout = \"new\"\n[disks]\nsize = \"360K\"\narchive = \"QX\"\n[values]\nDefaultPath = \"C:\\tc\"\n",
         {f + ":5: archive without pack is the archive mode: give programs too, one archive program for each disk",
          f + ":7: DefaultPath \"C:[09h]c\": holds the byte 09h, a control key, which no line of the screen shows; a DOS path takes single quotes, which read backslashes as they are: 'C:\\tc'"}},
        {"a value with a bad byte, and value mistakes after it",
         "program = \"INSTALL.COM\"\nout = \"new\"\n[disks]\nsize = \"360K\"\nproduct = \"good\"\n[values]\nDefaultPath = \"C:\\tc\"\nExitInTarget = \"yes\"\nSpaceNeeded = \"lots\"\n",
         {f + ":7: DefaultPath \"C:[09h]c\": holds the byte 09h, a control key, which no line of the screen shows; a DOS path takes single quotes, which read backslashes as they are: 'C:\\tc'",
          f + ":8: ExitInTarget \"YES\": is neither Y nor N (the run takes any text but Y as no, YES included)",
          f + ":9: SpaceNeeded \"LOTS\": The space needed is a number of bytes up to 2147483647."}},
        {"a value of a type no field takes, one problem",
         "program = \"INSTALL.COM\"\nout = \"new\"\n[disks]\nsize = \"360K\"\nproduct = \"good\"\n[values]\nDefaultPath = 1.5\n",
         {f + ":7: DefaultPath takes a string, a whole number or true/false"}},
        {"a refusal while the disks are planned",
         "program = \"INSTALL.COM\"\nout = \"new\"\n[disks]\nsize = \"360K\"\nprograms = [\"a.exe\", \"b.exe\"]\narchive = \"QX.EXE\"\n[values]\nSpaceNeeded = 1000\n",
         {f + ":6: ArchiveName \"QX.EXE\": has an extension, but with 2 disks the disk number goes behind the whole name: give it without one (DATA runs DATA1, DATA2, ...)"}},
    };
    release.Write("a.exe", "MZ one");
    release.Write("b.exe", "MZ two");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        release.Write("qx.toml", c.text);
        std::string all;
        for (const std::string& line : c.lines) all += line + "\n";
        std::map<std::string, std::string> before = harness::Contents(release.path());
        Result check = Qxconf(scratch, {"check", f});
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.out, all);
        // Under --json each line is a problem of its own, its file and line apart from the reason.
        nlohmann::json expected = nlohmann::json::array();
        for (const std::string& line : c.lines) {
            size_t colon = line.find(": ", f.size());
            expected.push_back({{"file", f}, {"line", std::stoul(line.substr(f.size() + 1, colon - f.size() - 1))}, {"message", line.substr(colon + 2)}});
        }
        EXPECT_EQ(nlohmann::json::parse(Qxconf(scratch, {"check", f, "--json"}).out)["problems"], expected);
        Result build = Qxconf(scratch, {"build", f});
        EXPECT_EQ(build.status, 1);
        EXPECT_EQ(build.err, "qxconf: " + all);
        EXPECT_EQ(harness::Contents(release.path()), before);
    }
}

TEST_F(ReleaseFileTest, CheckSaysWhatARightReleaseBuildsAndWritesNothing) {
    release.Write("qx.toml", Every("out"));
    Result check = Qxconf(scratch, {"check", release.path() + "/qx.toml"});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, release.path() + "/qx.toml: the release builds: 3 disks of 360K in the copy mode\n");
    EXPECT_FALSE(release.Exists("out"));
    // After the build, the folder it wrote is refused as build refuses it, and taken under --force.
    ASSERT_EQ(Qxconf(scratch, {"build", release.path() + "/qx.toml"}).status, 0);
    std::map<std::string, std::string> built = harness::Contents(release.path() + "/out");
    Result again = Qxconf(scratch, {"check", release.path() + "/qx.toml"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.out.find("or --force replaces this one, which qxconf wrote"), std::string::npos) << again.out;
    Result forced = Qxconf(scratch, {"check", release.path() + "/qx.toml", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.out;
    EXPECT_EQ(forced.out, check.out);
    EXPECT_EQ(harness::Contents(release.path() + "/out"), built);
}

}  // namespace
