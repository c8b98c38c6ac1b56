// release_file_test.cpp: build from a release file: the same bytes twice, SOURCE_DATE_EPOCH, the
// keys help release lists, and the line of each mistake.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "qxconf_run.h"

namespace {

using namespace qxconf_run;

TEST_F(ReleaseFileTest, BuildsTheSameBytesTwice) {
    Result first = Build(Every("one"));
    ASSERT_EQ(first.status, 0) << first.err;
    sleep(2);   // a date taken from the clock would now differ
    Result second = Build(Every("two"));
    ASSERT_EQ(second.status, 0) << second.err;
    std::vector<std::string> made = {".qxconf", "DISK1.IMG", "DISK2.IMG", "DISK3.IMG", "INSTALL.COM", "README.TXT", "dosbox.conf"};
    EXPECT_EQ(release.List("one"), made);
    for (const std::string& name : made) EXPECT_TRUE(release.Read("one/" + name) == release.Read("two/" + name)) << name;

    std::vector<std::string> fields = FieldsAsLoaded(release.Read("one/INSTALL.COM"));
    std::vector<std::string> expected = {"Type QX to start.", "3", "QX", "Y", "", "2000000", "N", "31", "14", "C:\\GAMES\\QX"};
    EXPECT_EQ(fields, expected);
    EXPECT_TRUE(Shell("mtype -i " + release.path() + "/one/DISK1.IMG ::INSTALL.COM") == release.Read("one/INSTALL.COM"));
    // The product's files keep their dates.
    EXPECT_NE(Shell("mdir -i " + release.path() + "/one/DISK1.IMG ::README.TXT").find("2001-02-03"), std::string::npos);
    std::string volume = Shell("mdir -i " + release.path() + "/one/DISK3.IMG ::");
    EXPECT_NE(volume.find("Volume in drive : is QX 3"), std::string::npos) << volume;
    EXPECT_NE(release.Read("one/dosbox.conf").find("imgmount a DISK1.IMG DISK2.IMG DISK3.IMG -t floppy"), std::string::npos);
    // A changed product file changes its disk's serial; a disk that is the same keeps its own.
    auto serials = [&](const std::string& out) {
        nlohmann::json images = nlohmann::json::parse(Qxconf(scratch, {"build", release.path() + "/qx.toml", "--out", out, "--json"}).out)["images"];
        std::vector<std::string> all;
        for (const auto& image : images) all.push_back(image["serial"]);
        return all;
    };
    std::vector<std::string> before = serials(release.path() + "/three");
    release.Write("product/PART2.DAT", std::string(300000, 'x'));
    std::vector<std::string> after = serials(release.path() + "/four");
    ASSERT_EQ(before.size(), 3u);
    EXPECT_NE(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
}

TEST_F(ReleaseFileTest, PacksTheProductIntoTheSameArchiveTwice) {
    auto packed = [&](const std::string& out) {
        std::string text = Every(out);
        const std::string copy = "product = \"product\"\n";
        return Build(text.replace(text.find(copy), copy.size(), "pack = \"product\"\narchive = \"qx\"\n"));
    };
    Result first = packed("one");
    ASSERT_EQ(first.status, 0) << first.err;
    sleep(2);   // a date taken from the clock would now differ
    Result second = packed("two");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(Shell("mdir -b -i " + release.path() + "/one/DISK1.IMG ::"), "::/INSTALL.COM\n::/QX.EXE\n") << "900 KB of runs pack onto one disk";
    for (const std::string& name : release.List("one")) EXPECT_TRUE(release.Read("one/" + name) == release.Read("two/" + name)) << name;
    std::vector<std::string> fields = FieldsAsLoaded(release.Read("one/INSTALL.COM"));
    EXPECT_EQ(fields[DiskCount], "1");
    EXPECT_EQ(fields[ArchiveName], "QX");
}

TEST_F(ReleaseFileTest, SourceDateEpochDatesFilesOfACheckout) {
    // A checkout dates its files by the time of the checkout; SOURCE_DATE_EPOCH makes two the same.
    setenv("SOURCE_DATE_EPOCH", "1600000000", 1);
    std::vector<std::string> images;
    for (time_t checkout : {1700000000, 1800000000}) {
        for (const std::string& name : release.List("product")) {
            struct timespec times[2] = {{checkout, 0}, {checkout, 0}};
            utimensat(AT_FDCWD, (release.path() + "/product/" + name).c_str(), times, 0);
        }
        std::string out = "out" + std::to_string(checkout);
        Result r = Build(Every(out));
        EXPECT_EQ(r.status, 0) << r.err;
        images.push_back(release.Read(out + "/DISK1.IMG"));
    }
    unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_TRUE(images[0] == images[1]);
    EXPECT_NE(Shell("mdir -i " + release.path() + "/out1700000000/DISK1.IMG ::").find("2020-09-13"), std::string::npos);
}

// help release lists each key with what it takes and its default; the reader takes every key it
// lists, each field name of [values] too, and refuses one it does not.
TEST_F(ReleaseFileTest, HelpReleaseListsEveryKeyTheReaderTakes) {
    Result help = Qxconf(scratch, {"help", "release"});
    ASSERT_EQ(help.status, 0) << help.err;
    std::vector<std::pair<std::string, std::string>> keys;   // (table, key)
    std::string table;
    std::istringstream lines(help.out);
    std::string heading;
    std::getline(lines, heading);   // what the list is
    for (std::string line; std::getline(lines, line);) {
        std::smatch row;
        if (std::regex_match(line, row, std::regex("\\[(\\w+)\\] .*"))) table = row[1];
        else if (std::regex_match(line, row, std::regex("(  )?(\\w+) +(\\S.*)"))) {
            if (row[1].matched && row[2] == "NAME") {
                for (const char* field : {"CompletionMessage", "DiskCount", "DefaultPath"}) EXPECT_NE(row[3].str().find(field), std::string::npos) << field;
                continue;
            }
            if (!row[1].matched) table = "";
            keys.emplace_back(table, row[2]);
            std::string next;
            ASSERT_TRUE(std::getline(lines, next));
            EXPECT_EQ(next.find(std::string(20, ' ') + "default: "), 0u) << row[2] << ": " << next;
        }
    }
    keys.emplace_back("values", "ScreenColor");
    keys.emplace_back("disks", "unknown");
    for (const auto& [table, key] : keys) {
        SCOPED_TRACE(table + "." + key);
        release.Write("keys.toml", (table.empty() ? "" : "[" + table + "]\n") + key + " = 1\n");
        Result check = Qxconf(scratch, {"check", release.path() + "/keys.toml"});
        EXPECT_EQ(check.out.find("no key") != std::string::npos, key == "unknown") << check.out;
        EXPECT_NE(check.out.find("keys.toml"), std::string::npos) << check.out << check.err;
    }
    for (const char* listed : {"program", "out", "size", "label", "cluster", "product", "archive", "programs", "pack", "exclude", "name"})
        EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return k.second == listed; })) << listed;
    // Rows as the reader takes their keys: what each takes, then its default, under its table.
    for (const char* row : {"program             the built INSTALL.COM, a path\n"
                            "                    default: qxconf's own: share/qxconf/INSTALL.COM of an installed qxconf, the build's of one run from the build\n",
                            "  cluster           the target drive's cluster size in bytes, in which SpaceNeeded is counted\n"
                            "                    default: 32768\n",
                            "[web]               the web page that qxconf web makes\n"
                            "                    default: none: build does not read it\n"
                            "  out               the web page's folder, a path\n"})
        EXPECT_NE(help.out.find(row), std::string::npos) << row;
}

TEST_F(ReleaseFileTest, NamesTheLineOfEachMistake) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> messages;
    } cases[] = {
        {"keys and types", "program = 7\nout = \"out\"\nsize = \"360K\"\n[disks]\nsize = \"360K\"\nproduct = \"product\"\nprograms = [\"a.exe\"]\n"
                           "[values]\nColour = 1\nStuffText = [1]\n",
         {"qx.toml:1: program takes a string", "qx.toml:3: no key \"size\" at the top", "qx.toml:7: programs belongs to the archive mode",
          "qx.toml:9: no field is named \"Colour\"", "qx.toml:10: StuffText takes a string, a whole number or true/false"}},
        {"missing", "out = \"out\"\n[disks]\nlabel = \"QX\"\n",
         {"qx.toml:2: [disks] needs product", "qx.toml:2: [disks] needs size"}},
        {"no programs", "program = \"INSTALL.COM\"\nout = \"out\"\n[disks]\nsize = \"360K\"\narchive = \"QX\"\nprograms = []\n",
         {"qx.toml:6: programs takes a list of archive programs, one for each disk\n"}},
        {"syntax", "program = \"INSTALL.COM\"\nout = \"out\n", {"qx.toml:2:"}},
        {"backslash", "program = \"INSTALL.COM\"\nout = \"out\"\n[values]\nDefaultPath = \"C:\\STARFALL\"\n",
         {"qx.toml:4: ", "; a DOS path takes single quotes, which read backslashes as they are: 'C:\\STARFALL'\n"}},
        {"twice", Every("out") + "ExitInTarget = \"yes\"\n", {"qx.toml:20:", "ExitInTarget"}},
        {"value rules", "program = \"INSTALL.COM\"\nout = \"out\"\n[disks]\nsize = \"360K\"\nproduct = \"product\"\n[values]\n"
                        "ExitInTarget = \"yes\"\nDefaultPath = \"D:APPS\"\n",
         {"qx.toml:7: ExitInTarget \"YES\": is neither Y nor N", "qx.toml:8: DefaultPath \"D:APPS\": The path begins with a drive letter"}},
        {"size", "program = \"INSTALL.COM\"\nout = \"out\"\n[disks]\nsize = \"720\"\nproduct = \"product\"\n",
         {"qx.toml:4: no disk size 720"}},
        {"label", "program = \"INSTALL.COM\"\nout = \"out\"\n[disks]\nsize = \"360K\"\nlabel = \"QX RELEASES\"\nproduct = \"product\"\n",
         {"qx.toml:5: label \"QX RELEASES\": with the disk number behind it"}},
        {"product", "program = \"INSTALL.COM\"\nout = \"out\"\n[disks]\nsize = \"360K\"\nproduct = \"nothing\"\n", {"qx.toml:5: "}},
        {"space", "program = \"INSTALL.COM\"\nout = \"out\"\n[disks]\nsize = \"360K\"\nproduct = \"product\"\n[values]\nSpaceNeeded = 1000\n",
         {"qx.toml:7: SpaceNeeded \"1000\": less than the"}},
        {"disk count", "program = \"INSTALL.COM\"\nout = \"out\"\n[disks]\nsize = \"360K\"\nproduct = \"product\"\n[values]\nDiskCount = 2\n",
         {"qx.toml:7: DiskCount follows from the disks"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = Build(c.text);
        EXPECT_NE(r.status, 0);
        for (const std::string& message : c.messages) EXPECT_NE(r.err.find(message), std::string::npos) << message << "\n" << r.err;
        EXPECT_FALSE(release.Exists("out/DISK1.IMG"));
        EXPECT_TRUE(release.Read("INSTALL.COM") == program);
    }
}

}  // namespace
