// qxconf_test.cpp: the distributor's tool run as a program on copies of the built INSTALL.COM:
// show and set, each refusal, the file replacement, and the floppy images of a release.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "harness.h"

extern char** environ;

namespace {

struct Result {
    int status;
    std::string out, err;
};

// Runs qxconf with `arguments`, capturing what it prints.
Result Qxconf(const harness::Folder& scratch, const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {QXCONF_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string out = scratch.path() + "/out.txt", err = scratch.path() + "/err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child;
    int status = -1;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, harness::ReadFile(out), harness::ReadFile(err)};
}

std::string Shell(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    if (pipe) pclose(pipe);
    return output;
}

// What the DOS program reads from the block of `program` when it starts.
std::vector<std::string> FieldsAsLoaded(const std::string& program) {
    harness::LoadProgramImage(program);
    for (Text& field : Config.field) field = Text();
    LoadEmbeddedConfig();
    std::vector<std::string> fields;
    for (Text& field : Config.field) {
        fields.emplace_back(reinterpret_cast<const char*>(field.Bytes()), field.Length());
        field = Text();
    }
    harness::LoadDeliveredImage();
    return fields;
}

size_t AreaOffset(const std::string& program) { return program.size() - sizeof ConfigBlock + ConfigAreaOffset; }

class QxconfTest : public harness::SimTest {
protected:
    harness::Folder work, scratch;
    std::string program = harness::BuiltProgram();
    std::string file = work.path() + "/INSTALL.COM";
    void SetUp() override {
        harness::SimTest::SetUp();
        work.Write("INSTALL.COM", program);
    }
};

TEST_F(QxconfTest, SetsAllTenFieldsAndShowReadsThemBack) {
    Result set = Qxconf(scratch, {"set", file, "CompletionMessage=Run qx.", "DiskCount=3", "StuffText=cd \\qx",
                                  "ExitInTarget=n", "ArchiveName=data", "SpaceNeeded=-1", "ExecuteStuff=y",
                                  "ScreenColor=23", "HiliteColor=78", "defaultpath=d:\\apps\\qx"});
    ASSERT_EQ(set.status, 0) << set.err;
    std::string after = work.Read("INSTALL.COM");
    std::vector<std::string> expected = {"Run qx.", "3", "CD \\QX", "N", "DATA", "-1", "Y", "23", "78", "D:\\APPS\\QX"};
    EXPECT_EQ(FieldsAsLoaded(after), expected);
    // Only the composed text changed: the filler behind it and everything outside the area stay.
    size_t area = AreaOffset(program);
    EXPECT_EQ(after.size(), program.size());
    EXPECT_EQ(after.substr(0, area), program.substr(0, area));
    EXPECT_EQ(after.substr(area + ConfigTextSize), program.substr(area + ConfigTextSize));

    Result show = Qxconf(scratch, {"show", file, "--json"});
    ASSERT_EQ(show.status, 0) << show.err;
    for (const char* fact : {"\"DiskCount\": {\"value\": \"3\", \"meaning\": \"3 disks\", \"disks\": 3",
                             "\"StuffText\": {\"value\": \"CD \\\\QX\"", "\"keystrokes\": 7, \"fits\": true",
                             "\"first\": \"DATA1\", \"last\": \"DATA3\"", "\"bytes\": -1",
                             "\"attribute\": 78, \"byte\": 78, \"colours\": \"yellow on red\"",
                             "\"DefaultPath\": {\"value\": \"D:\\\\APPS\\\\QX\"", "\"problems\": []}\n  }"})
        EXPECT_NE(show.out.find(fact), std::string::npos) << fact << "\n" << show.out;
    EXPECT_EQ(show.out.find("\"problems\": [\""), std::string::npos) << show.out;
}

TEST_F(QxconfTest, ShowTellsWhatTheRunMakesOfOddValues) {
    // Values the DOS setup stores without asking: colour 0 is taken as 7, disk count 0 as 1.
    std::string odd = program;
    std::string text = "Hi\xB3" "0\xB3" "0123456789ABCDEF\xB3" "YES\xB3\xB3\xB3\xB3" "0\xB3" "256\xB3" "C:QX\xB3";
    odd.replace(AreaOffset(program), text.size(), text);
    work.Write("INSTALL.COM", odd);
    Result show = Qxconf(scratch, {"show", file});
    ASSERT_EQ(show.status, 0) << show.err;
    for (const char* line : {"1 disk\n", "16 keystrokes, more than the 15 that fit",
                             "attribute 7 (byte 07h), light grey on black", "attribute 256 (byte 00h), black on black",
                             "copy mode", "set refuses it: ExitInTarget \"YES\"", "set refuses it: DefaultPath \"C:QX\""})
        EXPECT_NE(show.out.find(line), std::string::npos) << line << "\n" << show.out;
}

TEST_F(QxconfTest, RefusesEachBadValueAndLeavesTheFileAsItWas) {
    struct Case {
        std::vector<std::string> changes;
        int status;
        std::string message;
    } cases[] = {
        {{"DefaultPath=D:APPS"}, 1, "DefaultPath \"D:APPS\": is not of the form drive, colon, backslash"},
        {{"DefaultPath=C:\\QX>NUL"}, 1, "DefaultPath \"C:\\QX>NUL\": holds '>'"},
        {{"DefaultPath=C:\\QX|MORE"}, 1, "holds '|'"},
        {{"DefaultPath=C:\\QXPROGRAM"}, 1, "\"QXPROGRAM\", which is not a DOS name"},
        {{"DefaultPath=C:\\APPS\\QX\\SUB\\S"}, 1, "16 keystrokes do not fit the 15"},
        {{"StuffText=ABCDEFGHIJKLMNOP"}, 1, "StuffText \"ABCDEFGHIJKLMNOP\": 16 keystrokes do not fit"},
        // The 15 keystrokes of the file below no longer fit once Enter goes behind them.
        {{"ExecuteStuff=Y"}, 1, "StuffText \"ABCDEFGHIJKLMNO\": 16 keystrokes (with the Enter of ExecuteStuff=Y)"},
        {{"DiskCount=two"}, 1, "DiskCount \"TWO\": is not a number of disks"},
        {{"DiskCount=0"}, 1, "DiskCount \"0\""},
        {{"SpaceNeeded=5e5"}, 1, "SpaceNeeded \"5E5\": is not a whole number"},
        {{"SpaceNeeded=99999999999"}, 1, "SpaceNeeded"},
        {{"ScreenColor=256"}, 1, "ScreenColor \"256\": is not an attribute number from 0 to 255"},
        {{"HiliteColor=blue"}, 1, "HiliteColor \"BLUE\""},
        {{"ExitInTarget=yes"}, 1, "ExitInTarget \"YES\": is neither Y nor N"},
        {{"ArchiveName=DATA.EXE", "DiskCount=2"}, 1, "ArchiveName \"DATA.EXE\": has an extension"},
        {{"ArchiveName=LONGNAME"}, 1, "ArchiveName \"LONGNAME\": as LONGNAME9 is not a DOS file name"},
        {{"ArchiveName=SETUP.TXT", "DiskCount=1"}, 1, "is no program the command interpreter runs"},
        {{"CompletionMessage=Say \"hi\""}, 1, "CompletionMessage \"Say \"hi\"\": holds a double quote (22h)"},
        {{"CompletionMessage=a\xB3z"}, 1, "CompletionMessage \"a[B3h]z\": holds B3h, the field separator"},
        {{"CompletionMessage=tab\there"}, 1, "holds the byte 09h"},
        {{"CompletionMessage=" + std::string(91, 'x')}, 1, "CompletionMessage: the ten values would hold 121 characters; at most 120"},
        {{"Colour=1"}, 2, "no field is named \"Colour\""},
        {{"DiskCount"}, 2, "expected NAME=VALUE"},
        {{"DiskCount=1", "diskcount=2"}, 2, "DiskCount is given twice"},
    };
    // A start that is valid, so that each case fails for its own reason only.
    std::string start = program;
    std::string text = "Go.\xB3" "9\xB3" "ABCDEFGHIJKLMNO\xB3\xB3" "DATA\xB3" "1\xB3\xB3" "31\xB3" "14\xB3" "C:\\QX\xB3";
    start.replace(AreaOffset(program), text.size(), text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changes[0]);
        work.Write("INSTALL.COM", start);
        std::vector<std::string> arguments = {"set", file};
        arguments.insert(arguments.end(), c.changes.begin(), c.changes.end());
        Result r = Qxconf(scratch, arguments);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(work.Read("INSTALL.COM") == start) << "the file changed";
        EXPECT_EQ(work.List(), std::vector<std::string>{"INSTALL.COM"});
    }
}

TEST_F(QxconfTest, RefusesFilesWhoseAreaTheProgramsSetupWouldNotFind) {
    std::string marker = std::string("Patch") + "Location";
    size_t at = program.rfind(marker);
    std::string doubled = program, large = std::string(65536 - program.size(), '\0') + program, damaged = program;
    doubled[at - 1] = 'P';   // PPatchLocation: the partial match breaks at the second P
    damaged[AreaOffset(program) + ConfigAreaSize] = ' ';
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"no marker", std::string(4000, 'x'), "no \"" + marker + "\" in the last 2000 bytes"},
        {"marker not found by setup", doubled, "no \"" + marker + "\""},
        {"too large", large, "65536 bytes; the program's setup patches only files smaller than 65,536 bytes"},
        {"smaller than the window", program.substr(program.size() - 1999), "1999 bytes"},
        {"damaged block", damaged, "is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        work.Write("INSTALL.COM", c.bytes);
        for (const std::vector<std::string>& arguments : {std::vector<std::string>{"set", file, "DiskCount=2"}, {"show", file}}) {
            Result r = Qxconf(scratch, arguments);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
        EXPECT_TRUE(work.Read("INSTALL.COM") == c.bytes);
    }
}

TEST_F(QxconfTest, ReplacesTheFileInOneRenameKeepingModeAndLink) {
    ASSERT_EQ(chmod(file.c_str(), 0751), 0);
    std::string link = work.path() + "/LINK.COM";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    struct stat before, after;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    int old = open(file.c_str(), O_RDONLY);   // a reader of the old file keeps reading it whole
    ASSERT_EQ(Qxconf(scratch, {"set", link, "DefaultPath=E:\\NEW"}).status, 0);
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0751u);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(FieldsAsLoaded(work.Read("INSTALL.COM"))[DefaultPath], "E:\\NEW");
    std::string seen(program.size() + 1, '\0');
    EXPECT_EQ(pread(old, seen.data(), seen.size(), 0), ssize_t(program.size()));
    seen.resize(program.size());
    EXPECT_TRUE(seen == program);
    close(old);
    EXPECT_EQ(work.List(), (std::vector<std::string>{"INSTALL.COM", "LINK.COM"}));

    std::string configured = work.Read("INSTALL.COM");
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    Result readOnly = Qxconf(scratch, {"set", file, "DefaultPath=F:\\OTHER"});
    EXPECT_EQ(readOnly.status, 1);
    EXPECT_NE(readOnly.err.find("read-only"), std::string::npos) << readOnly.err;
    EXPECT_TRUE(work.Read("INSTALL.COM") == configured);
}

std::string Part(char fill, size_t size) { return std::string(size, fill); }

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
    EXPECT_EQ(work.List("release"), (std::vector<std::string>{"DISK1.IMG", "DISK2.IMG", "DISK3.IMG"}));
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
    EXPECT_EQ(fields[SpaceNeeded], std::to_string(900009 + program.size()));
    EXPECT_EQ(fields[DefaultPath], "C:\\GAME");
}

TEST_F(QxconfTest, DisksPutsOneArchiveProgramOnEachDiskUnderItsNumberedName) {
    harness::Folder parts;
    parts.Write("first.exe", "MZ one");
    parts.Write("second.exe", "MZ two");
    std::string out = work.path() + "/release";
    Result r = Qxconf(scratch, {"disks", file, "--size", "1.44M", "--out", out, "--archive", "qx",
                                "--program", parts.path() + "/first.exe", "--program", parts.path() + "/second.exe"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Shell("mdir -b -i " + out + "/DISK1.IMG ::"), "::/INSTALL.COM\n::/QX1.EXE\n");
    EXPECT_EQ(Shell("mtype -i " + out + "/DISK2.IMG ::QX2.EXE"), "MZ two");
    std::vector<std::string> fields = FieldsAsLoaded(Shell("mtype -i " + out + "/DISK1.IMG ::INSTALL.COM"));
    EXPECT_EQ(fields[DiskCount], "2");
    EXPECT_EQ(fields[ArchiveName], "QX");
    EXPECT_EQ(fields[SpaceNeeded], "500000");
}

TEST_F(QxconfTest, DisksRefusesWhatDoesNotFitAndWritesNoImage) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, size_t>> files;
        std::vector<std::string> extra;
        std::string message;
    } cases[] = {
        {"larger than a disk", {{"BIG.DAT", 362497}, {"OK.DAT", 10}}, {}, "BIG.DAT (362497 bytes) is larger than one disk: a 360K disk holds 362496 bytes"},
        {"long name", {{"LONGFILENAME.TXT", 10}}, {}, "LONGFILENAME.TXT has no DOS name"},
        {"same DOS name", {{"x.txt", 1}, {"X.TXT", 1}}, {}, "are the same DOS name"},
        {"installer's name", {{"install.com", 1}}, {}, "would take the place of the installer"},
        {"subfolder", {{"SUB/A.TXT", 1}}, {}, "is not a file"},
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

TEST_F(QxconfTest, DisksPacksTheProductIntoOneExtractorPerDisk) {
    harness::Folder product;
    product.Write("README.TXT", Part('r', 40000));
    product.Write("SUB/DEEP/A.TXT", Part('a', 700));
    std::string out = work.path() + "/release";
    const struct {
        std::vector<std::string> extra;
        const char* space;   // the target directory and its two folders a cluster each, then the files
    } cases[] = {
        {{}, "196608"},                          // 3 + 2 + 1 clusters of 32 KB
        {{"--cluster", "512"}, "43008"},         // 3 + 79 + 2 clusters of 512 bytes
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
        {"a device name", "SUB/NUL.TXT", {}, 1, "is a DOS device name"},
        {"a cluster of no power of two", "A.TXT", {"--cluster", "1000"}, 1, "FAT clusters are a power of two"},
        {"space given too small", "A.TXT", {"SpaceNeeded=1000"}, 1, "less than the 65536 bytes the unpacked product takes"},
        {"programs besides", "A.TXT", {"--program", "X.EXE"}, 2, "--pack makes the archive programs itself"},
        {"an extension", "A.TXT", {"--archive", "QX.EXE"}, 2, "--archive NAME without an extension"},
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
