// disks_test.cpp: the floppy images of a release in the copy, archive and pack modes, what fits,
// and SpaceNeeded, the archive mode's read from its ZIPs.
#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "qxconf_run.h"

namespace {

using namespace qxconf_run;

TEST_F(QxconfTest, DisksSpreadsAProductOverThreeImagesForTheCopyMode) {
    harness::Folder product;
    // 300,000 bytes each: two never share a 360K disk, and the small ones fill the gaps.
    product.Write("A.DAT", Part('a', 300000));
    product.Write("b.dat", Part('b', 300000));
    product.Write("C.DAT", Part('c', 300000));
    product.Write("README.TXT", "read me\r\n");
    std::string out = work.path() + "/release";
    Result r = Qxconf(scratch, {"disks", file, "--size", "360K", "--out", out, "--product", product.path(), "DefaultPath=C:\\GAME"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(work.Read("INSTALL.COM") == program) << "the given file stays as it was";
    EXPECT_EQ(work.List("release"), (std::vector<std::string>{".qxconf", "DISK1.IMG", "DISK2.IMG", "DISK3.IMG"}));
    auto names = [&](int disk) { return Shell("mdir -b -i " + out + "/DISK" + std::to_string(disk) + ".IMG ::"); };
    auto type = [&](int disk, const std::string& name) {
        return Shell("mtype -i " + out + "/DISK" + std::to_string(disk) + ".IMG ::" + name);
    };
    EXPECT_EQ(names(1), "::/INSTALL.COM\n::/A.DAT\n::/README.TXT\n");
    EXPECT_EQ(names(2), "::/B.DAT\n");
    EXPECT_EQ(names(3), "::/C.DAT\n");
    EXPECT_TRUE(type(2, "B.DAT") == Part('b', 300000));
    EXPECT_EQ(type(1, "README.TXT"), "read me\r\n");
    std::vector<std::string> fields = FieldsAsLoaded(type(1, "INSTALL.COM"));
    EXPECT_EQ(fields[DiskCount], "3");
    EXPECT_EQ(fields[ArchiveName], "");
    // In 32 KB clusters: each 300,000-byte file takes ten; README.TXT, INSTALL.COM and the
    // target directory one each.
    EXPECT_EQ(fields[SpaceNeeded], std::to_string((3 * 10 + 3) * 32768));
    EXPECT_EQ(fields[DefaultPath], "C:\\GAME");
    // A later disk, and an image mtools cannot read, are refused in a line of the tool's own.
    std::string junk(368640, '\0');
    junk[510] = '\x55', junk[511] = '\xAA';
    work.Write("JUNK.IMG", junk);
    struct Case {
        std::string image, reason;
    } cases[] = {{out + "/DISK2.IMG", ": a floppy image without INSTALL.COM in its root; the first disk of a release carries it"},
                 {work.path() + "/JUNK.IMG", ": no FAT floppy image that mtools can read"}};
    for (const Case& c : cases)
        for (const char* command : {"check", "show"}) {
            Result refused = Qxconf(scratch, {command, c.image});
            EXPECT_EQ(refused.status, 1) << command;
            EXPECT_EQ(refused.err, "qxconf: " + c.image + c.reason + "\n") << command;
            EXPECT_EQ(refused.out, "") << command;
        }
}

// Of a 360K disk's 354 clusters, the small files take 71 each and the large 247: in name order the
// two small ones would go onto disk 1, where neither large one then fits, and take three disks.
TEST_F(QxconfTest, TheCopyModeFillsDisksLargestFirst) {
    harness::Folder product;
    product.Write("A.DAT", Part('a', 72000));
    product.Write("B.DAT", Part('b', 72000));
    product.Write("C.DAT", Part('c', 252000));
    product.Write("D.DAT", Part('d', 252000));
    std::string out = work.path() + "/release";
    Result r = Qxconf(scratch, {"disks", file, "--size", "360K", "--out", out, "--product", product.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(work.List("release"), (std::vector<std::string>{".qxconf", "DISK1.IMG", "DISK2.IMG"}));
    EXPECT_EQ(Shell("mdir -b -i " + out + "/DISK1.IMG ::"), "::/INSTALL.COM\n::/A.DAT\n::/C.DAT\n");
    EXPECT_EQ(Shell("mdir -b -i " + out + "/DISK2.IMG ::"), "::/B.DAT\n::/D.DAT\n");
    EXPECT_EQ(FieldsAsLoaded(Shell("mtype -i " + out + "/DISK1.IMG ::INSTALL.COM"))[DiskCount], "2");
}

TEST_F(QxconfTest, DisksLeaveTheVolumeLabelItsRootEntry) {
    // A 360K root holds 112 entries: the label, INSTALL.COM and 110 files fill the first disk.
    harness::Folder product;
    for (int i = 0; i < 112; ++i) product.Write("F" + std::to_string(1000 + i) + ".TXT", "x");
    std::string out = work.path() + "/release";
    Result r = Qxconf(scratch, {"disks", file, "--size", "360K", "--out", out, "--product", product.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    auto count = [&](int disk) {
        std::string names = Shell("mdir -b -i " + out + "/DISK" + std::to_string(disk) + ".IMG ::");
        return std::count(names.begin(), names.end(), '\n');
    };
    EXPECT_EQ(count(1), 111);
    EXPECT_EQ(count(2), 2);
}

TEST_F(QxconfTest, DisksPutsOneArchiveProgramOnEachDiskUnderItsNumberedName) {
    harness::Folder parts;
    parts.Write("first.exe", "MZ one");
    parts.Write("second.exe", "MZ two");
    std::string first = parts.path() + "/first.exe", second = parts.path() + "/second.exe";
    // --program for each, or once for all as docs/qxconf.md writes it, NAME=VALUE behind them.
    const std::vector<std::vector<std::string>> spellings = {{"--program", first, "--program", second}, {"--program", first, second}};
    for (const std::vector<std::string>& programs : spellings) {
        SCOPED_TRACE(programs.size());
        std::string out = work.path() + "/release" + std::to_string(programs.size());
        std::vector<std::string> arguments = {"disks", file, "--size", "1.44M", "--out", out, "--archive", "qx"};
        arguments.insert(arguments.end(), programs.begin(), programs.end());
        arguments.push_back("SpaceNeeded=500000");
        Result r = Qxconf(scratch, arguments);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Shell("mdir -b -i " + out + "/DISK1.IMG ::"), "::/INSTALL.COM\n::/QX1.EXE\n");
        EXPECT_EQ(Shell("mtype -i " + out + "/DISK2.IMG ::QX2.EXE"), "MZ two");
        std::vector<std::string> fields = FieldsAsLoaded(Shell("mtype -i " + out + "/DISK1.IMG ::INSTALL.COM"));
        EXPECT_EQ(fields[DiskCount], "2");
        EXPECT_EQ(fields[ArchiveName], "QX");
        EXPECT_EQ(fields[SpaceNeeded], "500000");
    }
}

TEST_F(QxconfTest, TheArchiveModeTakesSpaceNeededFromTheZipsBehindItsPrograms) {
    // Two self-extracting archives: a stub with a ZIP behind it, its offsets counted from the ZIP.
    harness::Folder parts, one, two;
    one.Write("README.TXT", "read me\r\n");
    one.Write("DOCS/MANUAL.TXT", Part('m', 100000));
    two.Write("DATA/LEVEL.DAT", Part('l', 40000));
    ASSERT_EQ(Shell("cd " + one.path() + " && zip -qr " + parts.path() + "/one.zip . && cd " + two.path() + " && zip -qr " + parts.path() +
                    "/two.zip . && cd " + parts.path() + " && for n in one two; do printf 'MZ stub' | cat - $n.zip > $n.exe; done && echo ok"),
              "ok\n");
    parts.Write("plain.exe", "MZ no ZIP behind it");
    // In 32 KB clusters: the target directory, DOCS and DATA one each, README.TXT one, MANUAL.TXT
    // four, LEVEL.DAT two; the extractor's aside folder and, over two disks, its release record.
    const std::string zips = "programs = [\"" + parts.path() + "/one.exe\", \"" + parts.path() + "/two.exe\"]\n";
    const std::string plain = "programs = [\"" + parts.path() + "/plain.exe\", \"" + parts.path() + "/two.exe\"]\n";
    const struct {
        const char* name;
        std::string programs, values;
        const char* space;     // what disk 1's INSTALL.COM carries, empty when refused
        std::string refusal;   // the line of the release file and the reason
    } cases[] = {
        {"ZIPs", zips, "", "393216", ""},
        {"ZIPs, too little given", zips, "SpaceNeeded = 1000\n", "",
         ":8: SpaceNeeded \"1000\": less than the 393216 bytes the installation takes on the target drive (in clusters of 32768 bytes)"},
        {"not all ZIPs", plain, "", "",
         ":6: the archives hold no ZIP that qxconf can read, so the space they unpack to is unknown: give it as SpaceNeeded in [values] of the release file (SpaceNeeded=BYTES for disks)"},
        {"not all ZIPs, given", plain, "SpaceNeeded = 500000\n", "500000", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string release = work.path() + "/qx.toml", out = work.path() + "/out";
        work.Write("qx.toml", "program = \"INSTALL.COM\"\nout = \"out\"\n[disks]\nsize = \"1.44M\"\narchive = \"QX\"\n" + c.programs + "[values]\n" + c.values);
        Result check = Qxconf(scratch, {"check", release});
        Result build = Qxconf(scratch, {"build", release});
        if (*c.space) {
            EXPECT_EQ(check.status, 0) << check.out;
            ASSERT_EQ(build.status, 0) << build.err;
            EXPECT_EQ(FieldsAsLoaded(work.Read("out/INSTALL.COM"))[SpaceNeeded], c.space);
            std::filesystem::remove_all(out);
        } else {
            EXPECT_EQ(check.out, release + c.refusal + "\n");
            EXPECT_EQ(build.err, "qxconf: " + release + c.refusal + "\n");
            EXPECT_FALSE(work.Exists("out"));
        }
    }
}

// A batch archive's end is its interpreter's: check says what the installation can know of it, and
// names each batch among the programs; a release of programs alone gets no such line.
TEST_F(QxconfTest, CheckSaysWhatABatchArchiveTellsTheInstallation) {
    harness::Folder parts;
    parts.Write("ONE.EXE", "MZ one");
    parts.Write("SETUP.BAT", "@echo off\r\n");
    const std::string release = work.path() + "/qx.toml", one = parts.path() + "/ONE.EXE", batch = parts.path() + "/SETUP.BAT";
    const struct {
        std::vector<std::string> programs, batches;
    } cases[] = {
        {{one, batch}, {batch}},
        {{one, one}, {}},
    };
    for (const auto& c : cases) {
        std::string listed;
        for (const std::string& program : c.programs) listed += (listed.empty() ? "\"" : ", \"") + program + "\"";
        work.Write("qx.toml", "program = \"INSTALL.COM\"\nout = \"out\"\n[disks]\nsize = \"1.44M\"\narchive = \"QX\"\nprograms = [" + listed +
                                  "]\n[values]\nSpaceNeeded = 1000\n");
        Result check = Qxconf(scratch, {"check", release});
        EXPECT_EQ(check.status, 0) << check.out;
        const std::string note = release + ":6: a batch archive is only as sure as its last command's exit code, and only where the "
                                 "command interpreter hands that back (DOSBox's gives 0); otherwise the installation knows only that "
                                 "something arrived: ";
        EXPECT_EQ(check.out.find(note + batch + "\n") != std::string::npos, !c.batches.empty()) << check.out;
        EXPECT_EQ(check.out.find("batch archive") != std::string::npos, !c.batches.empty()) << check.out;
        nlohmann::json json = nlohmann::json::parse(Qxconf(scratch, {"check", release, "--json"}).out);
        EXPECT_EQ(json.contains("batch_archives") ? json["batch_archives"]["paths"].get<std::vector<std::string>>() : std::vector<std::string>(),
                  c.batches);
    }
}

TEST_F(QxconfTest, DisksRefusesWhatDoesNotFitAndWritesNoImage) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, size_t>> files;
        std::vector<std::string> extra;
        std::string message;
    } cases[] = {
        {"larger than a disk", {{"BIG.DAT", 362497}, {"OK.DAT", 10}}, {}, "BIG.DAT (362497 bytes) is larger than one disk: a 360K disk holds 362496 bytes"},
        {"long name", {{"LONGFILENAME.TXT", 10}}, {}, "LONGFILENAME.TXT is no DOS name"},
        {"same DOS name", {{"x.txt", 1}, {"X.TXT", 1}}, {}, "are the same DOS name"},
        {"installer's name", {{"install.com", 1}}, {}, "would take the place of the installer"},
        {"subfolder", {{"SUB/A.TXT", 1}}, {}, "SUB is a folder: the copy mode copies only the files of each disk's root; the pack mode"},
        {"space given too small", {{"A.DAT", 100000}}, {"SpaceNeeded=1000"}, "SpaceNeeded \"1000\": less than the"},
        {"disk count given", {{"A.DAT", 1}}, {"DiskCount=2"}, "DiskCount follows from the disks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::Folder product;
        for (const auto& [name, size] : c.files) product.Write(name, std::string(size, 'z'));
        std::vector<std::string> arguments = {"disks", file, "--size", "360k", "--out", work.path() + "/release", "--product", product.path()};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        Result r = Qxconf(scratch, arguments);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(work.Exists("release/DISK1.IMG"));
    }
}

TEST_F(QxconfTest, SpaceNeededCountsClustersOfTheTargetDrive) {
    // 150 small files: their bytes add up to 15,000, far below what they take on any disk.
    harness::Folder product;
    for (int i = 0; i < 150; ++i) product.Write("F" + std::to_string(i) + ".TXT", std::string(100, 'x'));
    struct Case {
        std::vector<std::string> cluster;
        uintmax_t bytes;
    } cases[] = {
        // 151 files of one cluster each (INSTALL.COM up to 32 KB, so at 512 bytes it takes its own
        // count), and the directory's 153 entries of 32 bytes.
        {{}, 151 * 32768 + 32768},
        {{"--cluster", "2048"}, 150 * 2048 + (program.size() + 2047) / 2048 * 2048 + 3 * 2048},
        {{"--cluster=512"}, 150 * 512 + (program.size() + 511) / 512 * 512 + 10 * 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string out = work.path() + "/release" + std::to_string(c.bytes);
        std::vector<std::string> arguments = {"disks", file, "--size", "1.44M", "--out", out, "--product", product.path()};
        arguments.insert(arguments.end(), c.cluster.begin(), c.cluster.end());
        Result r = Qxconf(scratch, arguments);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(FieldsAsLoaded(Shell("mtype -i " + out + "/DISK1.IMG ::INSTALL.COM"))[SpaceNeeded], std::to_string(c.bytes));
        // show reads the INSTALL.COM on the image.
        nlohmann::json shown = nlohmann::json::parse(Qxconf(scratch, {"show", out + "/DISK1.IMG", "--json"}).out);
        EXPECT_EQ(shown["file"], out + "/DISK1.IMG::INSTALL.COM");
        EXPECT_EQ(shown["fields"]["SpaceNeeded"]["bytes"], c.bytes);
    }
    Result odd = Qxconf(scratch, {"disks", file, "--size", "1.44M", "--out", work.path() + "/odd", "--product", product.path(), "--cluster", "1000"});
    EXPECT_EQ(odd.status, 1);
    EXPECT_NE(odd.err.find("a power of two from 512 to 65536"), std::string::npos) << odd.err;
}

TEST_F(QxconfTest, DisksPacksTheProductIntoOneExtractorPerDisk) {
    harness::Folder product;
    product.Write("README.TXT", Part('r', 40000));
    product.Write("SUB/DEEP/A.TXT", Part('a', 700));
    std::string out = work.path() + "/release";
    const struct {
        std::vector<std::string> extra;
        const char* space;   // the target directory and its two folders a cluster each, the files, the aside folder
    } cases[] = {
        {{}, "229376"},                          // 3 + 2 + 1 + 1 clusters of 32 KB
        {{"--cluster", "512"}, "43520"},         // 3 + 79 + 2 + 1 clusters of 512 bytes
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(out);
        std::vector<std::string> arguments = {"disks", file, "--size", "360K", "--out", out, "--pack", product.path(), "--archive", "qx"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        Result r = Qxconf(scratch, arguments);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Shell("mdir -b -i " + out + "/DISK1.IMG ::"), "::/INSTALL.COM\n::/QX.EXE\n") << "one disk: NAME.EXE";
        std::string listing = Shell("mtype -i " + out + "/DISK1.IMG ::QX.EXE > " + work.path() + "/QX.EXE && unzip -l " + work.path() + "/QX.EXE");
        for (const char* entry : {"README.TXT", "SUB/", "SUB/DEEP/", "SUB/DEEP/A.TXT"}) EXPECT_NE(listing.find(entry), std::string::npos) << listing;
        std::vector<std::string> fields = FieldsAsLoaded(Shell("mtype -i " + out + "/DISK1.IMG ::INSTALL.COM"));
        EXPECT_EQ(fields[DiskCount], "1");
        EXPECT_EQ(fields[ArchiveName], "QX");
        EXPECT_EQ(fields[SpaceNeeded], c.space);
    }
}

TEST_F(QxconfTest, DisksRefusesAPackItCannotMake) {
    const struct {
        const char* name;
        const char* file;
        std::vector<std::string> extra;
        int status;
        const char* message;
    } cases[] = {
        {"no DOS name deep down", "SUB/LONGFILENAME.TXT", {}, 1, "is no DOS name"},
        {"a device name", "SUB/NUL.TXT", {}, 1, "is the name of a DOS device"},
        {"a cluster of no power of two", "A.TXT", {"--cluster", "1000"}, 1, "FAT clusters are a power of two"},
        {"space given too small", "A.TXT", {"SpaceNeeded=1000"}, 1, "less than the 98304 bytes the installation takes on the target drive (in clusters"},
        {"programs besides", "A.TXT", {"--archive", "QX", "--program", "X.EXE"}, 2, "--pack excludes --program"},
        {"a copy besides", "A.TXT", {"--product", "."}, 2, "--product excludes --pack"},
        {"an extension", "A.TXT", {"--archive", "QX.EXE"}, 1, "give the name without an extension"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        harness::Folder product;
        product.Write(c.file, "x");
        std::vector<std::string> arguments = {"disks", file, "--size", "360K", "--out", work.path() + "/release", "--pack", product.path()};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        Result r = Qxconf(scratch, arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(work.Exists("release/DISK1.IMG"));
    }
}

}  // namespace
