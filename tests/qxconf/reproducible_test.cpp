// reproducible_test.cpp: the recipe of docs/qxconf.md, SOURCE_DATE_EPOCH from git, gives the same bytes in
// every mode from two clones checked out at different times and built in different time zones.
#include <filesystem>

#include "qxconf_run.h"

namespace {

using namespace qxconf_run;

// Bytes deflate cannot shrink, so that the pack spans two disks.
std::string Noise(size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 1;
    for (char& c : bytes) c = char((state = state * 1103515245u + 12345u) >> 24);
    return bytes;
}

// A distributor's repository: the built program, a flat product for the copy mode, a tree for the
// pack mode, two archive programs, and a release file for each mode.
void MakeRepository(const harness::Folder& repository, const std::string& program) {
    repository.Write("INSTALL.COM", program);
    repository.Write("product/README.TXT", "read me\r\n");
    repository.Write("product/GAME.DAT", Part('g', 200000));
    repository.Write("tree/README.TXT", "read me\r\n");
    repository.Write("tree/SUB/LEVEL.DAT", Noise(500000));
    repository.Write("parts/one.exe", "MZ one");
    repository.Write("parts/two.exe", "MZ two");
    const std::string head = "program = \"INSTALL.COM\"\n[disks]\nsize = \"360K\"\n";
    repository.Write("copy.toml", "out = \"out-copy\"\n" + head + "product = \"product\"\n");
    repository.Write("archive.toml", "out = \"out-archive\"\n" + head + "archive = \"QX\"\nprograms = [\"parts/one.exe\", \"parts/two.exe\"]\n"
                     "[values]\nSpaceNeeded = 500000\n");
    repository.Write("pack.toml", "out = \"out-pack\"\n" + head + "pack = \"tree\"\n");
}

TEST_F(QxconfTest, TwoClonesInTwoTimeZonesBuildTheSameBytes) {
    harness::Folder repository, clones;
    MakeRepository(repository, program);
    // Committed at 2020-09-13 12:26:40 UTC; the clones check their files out later than that.
    ASSERT_EQ(Shell("cd " + repository.path() + " && git init -q && git add -A && GIT_AUTHOR_DATE='@1600000000 +0000' "
                    "GIT_COMMITTER_DATE='@1600000000 +0000' git -c user.name=qx -c user.email=qx@example.org commit -qm release "
                    "&& echo committed"), "committed\n");
    const struct {
        const char* name;
        const char* zone;
        const char* checkout;   // the second clone checked out an hour after the first
    } clones_[] = {{"east", "EST5EDT", ""}, {"west", "JST-9", " && find . -path ./.git -prune -o -exec touch -d @$(($(date +%s) + 3600)) {} +"}};
    for (const auto& clone : clones_) {
        std::string made = Shell("cd " + clones.path() + " && git clone -q " + repository.path() + " " + clone.name + " && cd " + clone.name +
                                 clone.checkout + " && export SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) TZ=" + clone.zone +
                                 " && for mode in copy archive pack; do " QXCONF_PATH " build $mode.toml >/dev/null && echo $mode; done");
        ASSERT_EQ(made, "copy\narchive\npack\n") << clone.name;
    }
    for (const char* mode : {"copy", "archive", "pack"}) {
        SCOPED_TRACE(mode);
        std::string out = std::string("/out-") + mode;
        std::vector<std::string> names = clones.List(std::string("east") + out);
        EXPECT_EQ(names, clones.List(std::string("west") + out));
        EXPECT_NE(std::find(names.begin(), names.end(), "DISK1.IMG"), names.end());
        for (const std::string& name : names)
            EXPECT_TRUE(clones.Read("east" + out + "/" + name) == clones.Read("west" + out + "/" + name)) << name;
    }
    // Dated by the commit, in UTC: the copied file on its disk, the packed one in its archive.
    std::string east = clones.path() + "/east";
    EXPECT_NE(Shell("TZ=UTC0 mdir -i " + east + "/out-copy/DISK1.IMG ::README.TXT").find("2020-09-13  12:26"), std::string::npos);
    std::string listing = Shell("TZ=UTC0 mtype -i " + east + "/out-pack/DISK1.IMG ::QXPACKS1.EXE > " + east + "/QXPACKS1.EXE && TZ=UTC0 unzip -l " + east + "/QXPACKS1.EXE");
    EXPECT_NE(listing.find("2020-09-13 12:26   README.TXT"), std::string::npos) << listing;
    EXPECT_NE(listing.find("2020-09-13 12:26   SUB/"), std::string::npos) << listing;
}

}  // namespace
