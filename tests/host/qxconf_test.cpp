// qxconf_test.cpp: the distributor's tool run as a program on copies of the built INSTALL.COM:
// show, check and set, each refusal, the file replacement, the floppy images of a release, the
// release file, the help texts and the command-line forms.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "harness.h"

// Starts the built tool as a child process on files in scratch folders and judges it by its exit
// status, its printed text and the bytes it leaves behind. Qxconf makes those runs, Shell looks
// into floppy images with mtools, and FieldsAsLoaded passes a program's bytes through the DOS
// setup's own loader, so what the tool wrote is checked by the code that reads it at run time.
// QxconfTest writes a fresh INSTALL.COM before each test, and ReleaseFileTest adds a folder with a
// release file and a product. Config, the loaded image and the environment belong to the whole
// test process, so a test or helper that changes them has to put them back.
extern char** environ;

namespace {

// `status` is the exit code of the tool, or -1 when it could not be started or was ended by a
// signal. The tests expect 0, 1 or 2, so -1 matches none of them.
struct Result {
    int status;
    std::string out, err;
};

// Runs qxconf with `arguments`, capturing what it prints.
Result Qxconf(const harness::Folder& scratch, const std::vector<std::string>& arguments) {
    // `argv` points into the strings of `all`, so `all` must be complete before the pointers are
    // taken and must not change until the child has started. The arguments reach the tool as they
    // are, without a shell, so spaces, quotes, backslashes and `>` in a value need no escaping.
    std::vector<std::string> all = {QXCONF_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Output goes to files, not pipes, so a child that prints much on one stream cannot block
    // while the parent waits. The files lie in `scratch`, apart from the folder under test, so a
    // listing of `work` shows just what the tool itself left there. O_TRUNC drops the output of
    // the run before.
    std::string out = scratch.path() + "/out.txt", err = scratch.path() + "/err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child;
    int status = -1;
    // posix_spawn takes argv[0] as a path and does not search PATH. If it fails, `status` keeps
    // -1, which WIFEXITED does not count as an exit, so the result is -1 as well. Waiting before
    // the files are read makes sure that the output is complete.
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, harness::ReadFile(out), harness::ReadFile(err)};
}

// Returns what the command writes to standard output; its exit status is dropped. A failing mdir
// or mtype therefore shows up as a short or empty string in the comparison that follows. The
// command passes through the shell, so the paths put into it must not hold characters that the
// shell treats specially.
std::string Shell(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    // Appending by count keeps zero bytes, which matters when mtype delivers a whole INSTALL.COM.
    // A failed popen ends the loop at once and gives an empty string.
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    if (pipe) pclose(pipe);
    return output;
}

// What the DOS program reads from the block of `program` when it starts.
std::vector<std::string> FieldsAsLoaded(const std::string& program) {
    // The image has to be in place before LoadEmbeddedConfig reads the block from it. The fields
    // are emptied first, so a value left by an earlier load cannot pass for one read from
    // `program`. The result is in the order of Config.field, so the Field constants index it.
    harness::LoadProgramImage(program);
    for (Text& field : Config.field) field = Text();
    LoadEmbeddedConfig();
    std::vector<std::string> fields;
    for (Text& field : Config.field) {
        // Copied by length, not up to a zero byte, so a stray zero in a field would show in the
        // comparison. The text is copied before the field is emptied on the next line.
        fields.emplace_back(reinterpret_cast<const char*>(field.Bytes()), field.Length());
        field = Text();
    }
    // Puts the delivered image back, since the one loaded above would otherwise stay in place for
    // code that runs later in the same process.
    harness::LoadDeliveredImage();
    return fields;
}

// Position of the configuration area in the file, not in memory. Tests use it both to plant field
// texts directly and to compare the bytes around the area. It is the same for a configured copy,
// because set keeps the size and the bytes in front of the area.
size_t AreaOffset(const std::string& program) { return harness::BlockAt(program) + ConfigAreaOffset; }

// A new fixture object is made for each test, so no test sees the files of another. The tool works
// on the copy in `work`, while `program` keeps the unchanged bytes to compare with and to restore
// from.
class QxconfTest : public harness::SimTest {
protected:
    // Declared before `file`, which is built from work.path(): members are initialized in the
    // order of their declaration.
    harness::Folder work, scratch;
    std::string program = harness::BuiltProgram();
    std::string file = work.path() + "/INSTALL.COM";
    void SetUp() override {
        harness::SimTest::SetUp();
        work.Write("INSTALL.COM", program);
    }
};

// The values are given partly in small letters and one name is `defaultpath`: names are matched in
// either case, and the values are stored in capitals except for CompletionMessage, which keeps its
// spelling.
TEST_F(QxconfTest, SetsAllTenFieldsAndShowReadsThemBack) {
    Result set = Qxconf(scratch, {"set", file, "CompletionMessage=Run qx.", "DiskCount=3", "StuffText=cd \\qx",
                                  "ExitInTarget=n", "ArchiveName=data", "SpaceNeeded=-1", "ExecuteStuff=y",
                                  "ScreenColor=23", "HiliteColor=78", "defaultpath=d:\\apps\\qx"});
    ASSERT_EQ(set.status, 0) << set.err;
    std::string after = work.Read("INSTALL.COM");
    // In the order of Config.field, which is also the order of the arguments above. A field stored
    // in the wrong place would shift the list and fail here.
    std::vector<std::string> expected = {"Run qx.", "3", "CD \\QX", "N", "DATA", "-1", "Y", "23", "78", "D:\\APPS\\QX"};
    EXPECT_EQ(FieldsAsLoaded(after), expected);
    // Only the composed text changed: the filler behind it and everything outside the area stay.
    size_t area = AreaOffset(program);
    EXPECT_EQ(after.size(), program.size());
    EXPECT_EQ(after.substr(0, area), program.substr(0, area));
    EXPECT_EQ(after.substr(area + ConfigTextSize), program.substr(area + ConfigTextSize));

    Result show = Qxconf(scratch, {"show", file, "--json"});
    ASSERT_EQ(show.status, 0) << show.err;
    nlohmann::json fields = nlohmann::json::parse(show.out)["fields"];
    EXPECT_EQ(fields["DiskCount"]["value"], "3");
    EXPECT_EQ(fields["DiskCount"]["meaning"], "3 disks");
    EXPECT_EQ(fields["DiskCount"]["disks"], 3);
    EXPECT_EQ(fields["StuffText"]["value"], "CD \\QX");
    // CD \QX is six characters, and ExecuteStuff=Y adds an Enter behind them: seven keystrokes.
    EXPECT_EQ(fields["StuffText"]["keystrokes"], 7);
    EXPECT_EQ(fields["StuffText"]["fits"], true);
    // With three disks the disk number goes behind the name, so DATA stands for DATA1 to DATA3.
    EXPECT_EQ(fields["ArchiveName"]["first"], "DATA1");
    EXPECT_EQ(fields["ArchiveName"]["last"], "DATA3");
    // `value` holds the text as stored, while derived members such as `bytes`, `disks` and
    // `attribute` are JSON numbers, so they are compared with numbers here.
    EXPECT_EQ(fields["SpaceNeeded"]["bytes"], -1);
    EXPECT_EQ(fields["HiliteColor"]["attribute"], 78);
    EXPECT_EQ(fields["HiliteColor"]["byte"], 78);
    // 78 is 4Eh: the high digit 4 is the background, red, and the low digit 14 the foreground,
    // yellow.
    EXPECT_EQ(fields["HiliteColor"]["colours"], "yellow on red");
    EXPECT_EQ(fields["DefaultPath"]["value"], "D:\\APPS\\QX");
    for (const auto& [name, field] : fields.items()) EXPECT_TRUE(field["problems"].empty()) << name;
}

TEST_F(QxconfTest, ShowTellsWhatTheRunMakesOfOddValues) {
    // Values the DOS setup stores without asking: colour 0 is taken as 7, disk count 0 as 1.
    std::string odd = program;
    // Ten fields, each closed by B3h; the three separators after the one of YES leave ArchiveName,
    // SpaceNeeded and ExecuteStuff empty. The literal is cut after each \xB3 that a digit or a
    // letter from A to F follows, because a hex escape takes in as many hex digits as it finds:
    // \xB30 would be read as one number.
    std::string text = "Hi\xB3" "0\xB3" "0123456789ABCDEF\xB3" "YES\xB3\xB3\xB3\xB3" "0\xB3" "256\xB3" "C:QX\xB3";
    // Overwrites as many bytes as it inserts, so the size of the file and the place of all that
    // follows stay the same. The text is planted directly because set would refuse several of
    // these values.
    odd.replace(AreaOffset(program), text.size(), text);
    work.Write("INSTALL.COM", odd);
    // show lists what set would refuse, and says so by its exit status as check does.
    Result show = Qxconf(scratch, {"show", file});
    EXPECT_EQ(show.status, 1) << show.err;
    // ScreenColor 0 comes out as 7, while 256 keeps its number but leaves 00h in the single
    // attribute byte, since 256 is 100h. The empty ArchiveName is what makes it the copy mode.
    for (const char* line : {"1 disk\n", "16 keystrokes, more than the 15 that fit",
                             "attribute 7 (byte 07h), light grey on black", "attribute 256 (byte 00h), black on black",
                             "copy mode", "set refuses it: ExitInTarget \"YES\"", "set refuses it: DefaultPath \"C:QX\""})
        EXPECT_NE(show.out.find(line), std::string::npos) << line << "\n" << show.out;
    Result check = Qxconf(scratch, {"check", file});
    EXPECT_EQ(check.status, 1);
    for (const char* problem : {"ExitInTarget \"YES\"", "DefaultPath \"C:QX\"", "StuffText \"0123456789ABCDEF\""})
        EXPECT_NE(check.out.find(problem), std::string::npos) << problem << "\n" << check.out;
    EXPECT_EQ(check.out.find("ScreenColor"), std::string::npos) << "0 is a number, which the run takes as 7";
    // The counterpart: the program as built passes, so the status 1 above comes from the planted
    // values.
    work.Write("INSTALL.COM", program);
    EXPECT_EQ(Qxconf(scratch, {"check", file}).status, 0);
}

// Status 1 stands for a value that breaks a rule, status 2 for a command line that cannot be
// understood, such as an unknown name, a missing equals sign or a field given twice. Several cases
// hang on the interplay of fields, so their outcome depends on the values of `start` below as well
// as on the change.
TEST_F(QxconfTest, RefusesEachBadValueAndLeavesTheFileAsItWas) {
    struct Case {
        std::vector<std::string> changes;
        int status;
        std::string message;
    } cases[] = {
        {{"DefaultPath=D:APPS"}, 1, "DefaultPath \"D:APPS\": The path begins with a drive letter, a colon and a backslash."},
        {{"DefaultPath=C:\\QX>NUL"}, 1, "DefaultPath \"C:\\QX>NUL\": Names hold no spaces"},
        {{"DefaultPath=C:\\QX|MORE"}, 1, "Names hold no spaces"},
        {{"DefaultPath=C:\\QXPROGRAM"}, 1, "DefaultPath \"C:\\QXPROGRAM\": Each name is 1 to 8 characters"},
        {{"DefaultPath=C:\\CON"}, 1, "DefaultPath \"C:\\CON\": A name is a device"},
        {{"DefaultPath=C:\\QX\\"}, 1, "A name is missing between backslashes or at the end."},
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
    // Several messages are counted from these values. Disk count 9 makes LONGNAME into LONGNAME9,
    // nine characters where DOS allows eight. The fields besides CompletionMessage hold
    // 1+15+0+4+1+0+2+2+5 = 30 characters, so 91 more give 121, one above the limit of 120. A
    // change to any length here changes that case.
    std::string text = "Go.\xB3" "9\xB3" "ABCDEFGHIJKLMNO\xB3\xB3" "DATA\xB3" "1\xB3\xB3" "31\xB3" "14\xB3" "C:\\QX\xB3";
    start.replace(AreaOffset(program), text.size(), text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changes[0]);
        // Written anew for each case, so a change wrongly accepted in one case cannot alter the
        // outcome of the next.
        work.Write("INSTALL.COM", start);
        std::vector<std::string> arguments = {"set", file};
        arguments.insert(arguments.end(), c.changes.begin(), c.changes.end());
        Result r = Qxconf(scratch, arguments);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both binaries on a failure.
        EXPECT_TRUE(work.Read("INSTALL.COM") == start) << "the file changed";
        // A refused set must not leave a temporary file beside the program either.
        EXPECT_EQ(work.List(), std::vector<std::string>{"INSTALL.COM"});
    }
}

// Values at the edge of what the run takes are set: the 15 keystrokes the type-ahead buffer holds,
// and archive programs by each extension the command interpreter runs.
TEST_F(QxconfTest, SetsValuesAtTheEdgeOfWhatTheRunTakes) {
    struct Case {
        // One constant picks both the name for the argument and the entry of the loaded fields.
        // The values are already in capitals, so they come back exactly as given.
        Field field;
        std::string value;
    } cases[] = {
        {StuffText, "ABCDEFGHIJKLMNO"},
        {ArchiveName, "SETUP.BAT"},
        {ArchiveName, "SETUP.COM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        work.Write("INSTALL.COM", program);
        Result r = Qxconf(scratch, {"set", file, std::string(FieldNames[c.field]) + "=" + c.value});
        EXPECT_EQ(r.status, 0) << r.err;
        // Read back through the setup's loader, so it shows that the value was stored whole and
        // not just accepted.
        EXPECT_EQ(FieldsAsLoaded(work.Read("INSTALL.COM"))[c.field], c.value);
    }
}

TEST_F(QxconfTest, RefusesFilesWhoseAreaTheProgramsSetupWouldNotFind) {
    std::string marker = std::string("Patch") + "Location";
    // The last occurrence is the one that counts, since the search covers the end of the file.
    size_t at = program.rfind(marker);
    // The zeros go in front and bring the size to exactly 65,536 bytes, the first one refused. The
    // end of the file stays as it was, with the marker still in the last 2000 bytes, so the size
    // is the sole reason left. `damaged` differs from the program in the one byte right behind the
    // area.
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
        // Both the command that writes and the one that reads must refuse the file. DiskCount=2 is
        // a valid value, so a refusal by set comes from the file.
        for (const std::vector<std::string>& arguments : {std::vector<std::string>{"set", file, "DiskCount=2"}, {"show", file}}) {
            Result r = Qxconf(scratch, arguments);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
        EXPECT_TRUE(work.Read("INSTALL.COM") == c.bytes);
    }
}

// A new file renamed over the old one is seen whole or not at all, but it does not inherit mode or
// link by itself. The file is set through its symbolic link here, so the tool has to replace the
// file behind the link and leave the link standing.
TEST_F(QxconfTest, ReplacesTheFileInOneRenameKeepingModeAndLink) {
    // An uncommon mode, which a newly created file would hardly get by default, so finding it
    // again shows that it was carried over.
    ASSERT_EQ(chmod(file.c_str(), 0751), 0);
    std::string link = work.path() + "/LINK.COM";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    struct stat before, after;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    // Holding the old file open also keeps its inode in use, so the new file cannot be given the
    // same number and the comparison of st_ino below is reliable.
    int old = open(file.c_str(), O_RDONLY);   // a reader of the old file keeps reading it whole
    ASSERT_EQ(Qxconf(scratch, {"set", link, "DefaultPath=E:\\NEW"}).status, 0);
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0751u);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(FieldsAsLoaded(work.Read("INSTALL.COM"))[DefaultPath], "E:\\NEW");
    // One byte more than the program, so pread would return a larger count if the old file had
    // grown.
    std::string seen(program.size() + 1, '\0');
    EXPECT_EQ(pread(old, seen.data(), seen.size(), 0), ssize_t(program.size()));
    seen.resize(program.size());
    EXPECT_TRUE(seen == program);
    close(old);
    EXPECT_EQ(work.List(), (std::vector<std::string>{"INSTALL.COM", "LINK.COM"}));

    std::string configured = work.Read("INSTALL.COM");
    // Renaming over a file needs write permission on the folder, not on the file, so the system
    // alone would let the replacement through. The refusal has to come from the tool's own look at
    // the mode.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    Result readOnly = Qxconf(scratch, {"set", file, "DefaultPath=F:\\OTHER"});
    EXPECT_EQ(readOnly.status, 1);
    EXPECT_NE(readOnly.err.find("read-only"), std::string::npos) << readOnly.err;
    EXPECT_TRUE(work.Read("INSTALL.COM") == configured);
}

// A file of one repeated character: distinct fills tell the parts apart when they are read back
// from an image.
std::string Part(char fill, size_t size) { return std::string(size, fill); }

TEST_F(QxconfTest, DisksSpreadsAProductOverThreeImagesForTheCopyMode) {
    harness::Folder product;
    // 300,000 bytes each: two never share a 360K disk, and the small ones fill the gaps.
    product.Write("A.DAT", Part('a', 300000));
    // In small letters on the host; the image must hold it as B.DAT.
    product.Write("b.dat", Part('b', 300000));
    product.Write("C.DAT", Part('c', 300000));
    product.Write("README.TXT", "read me\r\n");
    std::string out = work.path() + "/release";
    // Both the options of the command and a NAME=VALUE change are given. The values go into the
    // INSTALL.COM on the first image, not into `file`.
    Result r = Qxconf(scratch, {"disks", file, "--size", "360K", "--out", out, "--product", product.path(), "DefaultPath=C:\\GAME"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(work.Read("INSTALL.COM") == program) << "the given file stays as it was";
    EXPECT_EQ(work.List("release"), (std::vector<std::string>{"DISK1.IMG", "DISK2.IMG", "DISK3.IMG"}));
    // mdir -b prints one bare path per line in the order of the directory, so these comparisons
    // also fix the order of the files on the disk.
    auto names = [&](int disk) { return Shell("mdir -b -i " + out + "/DISK" + std::to_string(disk) + ".IMG ::"); };
    auto type = [&](int disk, const std::string& name) {
        return Shell("mtype -i " + out + "/DISK" + std::to_string(disk) + ".IMG ::" + name);
    };
    // README.TXT is found on the first disk although B.DAT and C.DAT come before it by name: A.DAT
    // leaves room there for a small file.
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
}

TEST_F(QxconfTest, DisksLeaveTheVolumeLabelItsRootEntry) {
    // A 360K root holds 112 entries: the label, INSTALL.COM and 110 files fill the first disk.
    harness::Folder product;
    // One byte each, so the root entries run out long before the space does. Of the 112 files, 110
    // go on the first disk and two are left for the second.
    for (int i = 0; i < 112; ++i) product.Write("F" + std::to_string(1000 + i) + ".TXT", "x");
    std::string out = work.path() + "/release";
    Result r = Qxconf(scratch, {"disks", file, "--size", "360K", "--out", out, "--product", product.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Counts the lines of the listing, one per file. The label is not among them, so a full root
    // of 112 entries shows as 111.
    auto count = [&](int disk) {
        std::string names = Shell("mdir -b -i " + out + "/DISK" + std::to_string(disk) + ".IMG ::");
        return std::count(names.begin(), names.end(), '\n');
    };
    EXPECT_EQ(count(1), 111);
    EXPECT_EQ(count(2), 2);
}

// Programs take their disk number from the order of the --program options, whatever their own file
// names are. `qx` with two programs gives QX1.EXE and QX2.EXE, and DiskCount follows from how many
// were given.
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
        // Name and size of each file to create below the product folder. 362,497 is one byte more
        // than the 362,496 that a 360K disk holds, so it marks the limit exactly. The pair x.txt
        // and X.TXT needs a host file system that tells capitals from small letters.
        std::vector<std::pair<std::string, size_t>> files;
        // Further arguments, put at the end of the command line.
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
        // A refusal has to come before the first image is written, so that no incomplete release
        // is left behind.
        EXPECT_FALSE(work.Exists("release/DISK1.IMG"));
    }
}

TEST_F(QxconfTest, TakesColoursByTheNamesShowGivesThem) {
    // Each attribute, set by number, shown by name; that name set again gives the same number.
    for (int attribute : {1, 7, 0x4E, 0x70, 0x8F, 0xFF}) {
        SCOPED_TRACE(attribute);
        ASSERT_EQ(Qxconf(scratch, {"set", file, "ScreenColor=" + std::to_string(attribute)}).status, 0);
        std::string name = nlohmann::json::parse(Qxconf(scratch, {"show", file, "--json"}).out)["fields"]["ScreenColor"]["colours"];
        // The name goes into the other colour field, while ScreenColor is set to 0, so the number
        // found in HiliteColor can stem only from the name.
        ASSERT_EQ(Qxconf(scratch, {"set", file, "ScreenColor=0", "HiliteColor=" + name}).status, 0) << name;
        EXPECT_EQ(FieldsAsLoaded(work.Read("INSTALL.COM"))[HiliteColor], std::to_string(attribute)) << name;
    }
    ASSERT_EQ(Qxconf(scratch, {"set", file, "HiliteColor=LIGHT BLUE on Cyan"}).status, 0);
    // Light blue is 9 and cyan is 3: 3 * 16 + 9 = 57. Capitals and small letters are mixed to show
    // that they do not matter.
    EXPECT_EQ(FieldsAsLoaded(work.Read("INSTALL.COM"))[HiliteColor], "57");
    // Yellow is 14, above the background colours 0 to 7. The others lack a background, lack the
    // colour after `light`, or go on after a complete name.
    for (const char* refused : {"white on yellow", "blue", "light on blue", "white on blue and more"}) {
        Result r = Qxconf(scratch, {"set", file, std::string("ScreenColor=") + refused});
        EXPECT_EQ(r.status, 1) << refused;
        EXPECT_NE(r.err.find("nor colours as show names them"), std::string::npos) << r.err;
    }
}

TEST_F(QxconfTest, EveryCommandHasHelpNamingItsOptions) {
    struct Case {
        const char* command;
        // Words that the help text of the command has to contain. A new option belongs in this
        // table, or its help goes unchecked.
        std::vector<std::string> names;
    } cases[] = {
        {"show", {"INSTALL.COM", "--json"}},
        {"check", {"INSTALL.COM", "--json"}},
        {"set", {"INSTALL.COM", "NAME=VALUE", "--json"}},
        {"disks", {"INSTALL.COM", "NAME=VALUE", "--size", "--out", "--label", "--cluster", "--product", "--archive", "--program", "--json"}},
        {"build", {"RELEASE-FILE", "--program", "--out", "--json"}},
        {"try", {"OUTPUT", "--headless", "--drive-c", "--helpers", "--limit", "--dosbox", "--json"}},
    };
    Result tool = Qxconf(scratch, {"--help"});
    EXPECT_EQ(tool.status, 0);
    EXPECT_TRUE(Qxconf(scratch, {"help"}).out == tool.out);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The newline, the indent and the space behind the name tie the match to an entry of the
        // command list, so a mention within a sentence does not count.
        EXPECT_NE(tool.out.find(std::string("\n  ") + c.command + " "), std::string::npos) << tool.out;
        Result help = Qxconf(scratch, {"help", c.command});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(Qxconf(scratch, {c.command, "--help"}).out == help.out);
        EXPECT_NE(help.out.find(std::string("Usage: qxconf ") + c.command), std::string::npos) << help.out;
        for (const std::string& name : c.names) EXPECT_NE(help.out.find(name), std::string::npos) << name << "\n" << help.out;
    }
    Result version = Qxconf(scratch, {"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 tests for a prefix: it finds the text at the start or not at all.
    EXPECT_EQ(version.out.rfind("qxconf ", 0), 0u) << version.out;
    // show --help is the help, not a file of that name.
    EXPECT_EQ(Qxconf(scratch, {"show", "--help"}).err, "");
    Result unknown = Qxconf(scratch, {"shine", file});
    EXPECT_EQ(unknown.status, 2);
}

// The two forms also differ in 360K and 360k, so the size is taken in either case. Equal images
// show that both command lines were understood alike, where a status of 0 alone would not.
TEST_F(QxconfTest, OptionsTakeTheirValueWithOrWithoutEquals) {
    harness::Folder product;
    product.Write("A.DAT", "a");
    for (const std::vector<std::string>& form : {std::vector<std::string>{"--size=360K", "--out=" + work.path() + "/one"},
                                                 {"--size", "360k", "--out", work.path() + "/two"}}) {
        std::vector<std::string> arguments = {"disks", file, "--product=" + product.path()};
        arguments.insert(arguments.end(), form.begin(), form.end());
        Result r = Qxconf(scratch, arguments);
        EXPECT_EQ(r.status, 0) << form[0] << r.err;
    }
    EXPECT_TRUE(work.Read("one/DISK1.IMG") == work.Read("two/DISK1.IMG"));
}

TEST_F(QxconfTest, SpaceNeededCountsClustersOfTheTargetDrive) {
    // 150 small files: their bytes add up to 15,000, far below what they take on any disk.
    harness::Folder product;
    for (int i = 0; i < 150; ++i) product.Write("F" + std::to_string(i) + ".TXT", std::string(100, 'x'));
    struct Case {
        std::vector<std::string> cluster;
        // The expected SpaceNeeded. It also names the output folder of the case, so it must differ
        // from case to case.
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
        // Compared as numbers: the JSON member has to equal the sum worked out above, not just
        // resemble it as text.
        EXPECT_EQ(shown["fields"]["SpaceNeeded"]["bytes"], c.bytes);
    }
    // 1000 lies within the permitted range but is no power of two.
    Result odd = Qxconf(scratch, {"disks", file, "--size", "1.44M", "--out", work.path() + "/odd", "--product", product.path(), "--cluster", "1000"});
    EXPECT_EQ(odd.status, 1);
    EXPECT_NE(odd.err.find("a power of two from 512 to 65536"), std::string::npos) << odd.err;
}

// A release file with every key, its product and its program beside it.
class ReleaseFileTest : public QxconfTest {
protected:
    harness::Folder release;
    std::string Every(const std::string& out) {
        return "# The QX release\n"
               "program = \"INSTALL.COM\"\n"
               "out = \"" + out + "\"\n"
               "\n"
               "[disks]\n"
               "size = \"360K\"\n"
               "label = \"QX \"\n"
               "cluster = 4096\n"
               "product = \"product\"\n"
               "\n"
               "[values]\n"
               "CompletionMessage = \"Type QX to start.\"\n"
               "StuffText = \"qx\"\n"
               "ExitInTarget = true\n"
               "SpaceNeeded = 2000000\n"
               "ExecuteStuff = false\n"
               "ScreenColor = \"white on blue\"\n"
               "HiliteColor = 14\n"
               "DefaultPath = 'C:\\GAMES\\QX'\n";
    }
    // The base has to run first, since it prepares the common fixture. Each part of 300,000 bytes
    // needs a 360K disk of its own, which makes the release three disks.
    void SetUp() override {
        QxconfTest::SetUp();
        release.Write("INSTALL.COM", program);
        for (char part : std::string("123")) release.Write("product/PART" + std::string(1, part) + ".DAT", std::string(300000, part));
        release.Write("product/README.TXT", "read me\r\n");
        // A fixed date far from the day of the run, so a listing that shows it proves that the
        // file's own date was kept.
        struct timespec times[2] = {{981169200, 0}, {981169200, 0}};   // 2001-02-03 03:00 UTC
        utimensat(AT_FDCWD, (release.path() + "/product/README.TXT").c_str(), times, 0);
    }
    // Writes the release file anew on each call and builds from it. The tool is not started in
    // this folder, so the relative paths in the text work only because they are taken from the
    // folder of the release file.
    Result Build(const std::string& text) {
        release.Write("qx.toml", text);
        return Qxconf(scratch, {"build", release.path() + "/qx.toml"});
    }
};

TEST_F(ReleaseFileTest, BuildsTheSameBytesTwice) {
    Result first = Build(Every("one"));
    ASSERT_EQ(first.status, 0) << first.err;
    // FAT keeps times in steps of two seconds, so a shorter wait could leave two clock times
    // looking the same.
    sleep(2);   // a date taken from the clock would now differ
    Result second = Build(Every("two"));
    ASSERT_EQ(second.status, 0) << second.err;
    std::vector<std::string> made = {"DISK1.IMG", "DISK2.IMG", "DISK3.IMG", "INSTALL.COM", "README.TXT", "dosbox.conf"};
    EXPECT_EQ(release.List("one"), made);
    for (const std::string& name : made) EXPECT_TRUE(release.Read("one/" + name) == release.Read("two/" + name)) << name;

    std::vector<std::string> fields = FieldsAsLoaded(release.Read("one/INSTALL.COM"));
    // Booleans become Y and N, and `white on blue` becomes 1 * 16 + 15 = 31. DiskCount is not in
    // the release file and follows from the disks. The given 2000000 is kept because it is above
    // what the files take, about 950,000 bytes in clusters of 4,096.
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
    // The same size as before, so the spread over the disks stays and only the contents of the
    // second disk differ. A serial drawn from names and sizes alone would not notice.
    release.Write("product/PART2.DAT", std::string(300000, 'x'));
    std::vector<std::string> after = serials(release.path() + "/four");
    ASSERT_EQ(before.size(), 3u);
    EXPECT_NE(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
}

TEST_F(ReleaseFileTest, PacksTheProductIntoTheSameArchiveTwice) {
    auto packed = [&](const std::string& out) {
        std::string text = Every(out);
        // Has to match the line in Every exactly. If it did not, find would return npos and
        // replace would throw instead of building the wrong release.
        const std::string copy = "product = \"product\"\n";
        return Build(text.replace(text.find(copy), copy.size(), "pack = \"product\"\narchive = \"qx\"\n"));
    };
    Result first = packed("one");
    ASSERT_EQ(first.status, 0) << first.err;
    sleep(2);   // a date taken from the clock would now differ
    Result second = packed("two");
    ASSERT_EQ(second.status, 0) << second.err;
    // Each part is one character repeated, which compresses to very little. With a single disk the
    // program carries no number: QX.EXE, not QX1.EXE.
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
    // Both times are later than the epoch set above, as the files of a new checkout would be.
    for (time_t checkout : {1700000000, 1800000000}) {
        for (const std::string& name : release.List("product")) {
            struct timespec times[2] = {{checkout, 0}, {checkout, 0}};
            utimensat(AT_FDCWD, (release.path() + "/product/" + name).c_str(), times, 0);
        }
        std::string out = "out" + std::to_string(checkout);
        Result r = Build(Every(out));
        // EXPECT and not ASSERT: an early return would skip unsetenv and leave the variable set
        // for the tests that follow.
        EXPECT_EQ(r.status, 0) << r.err;
        images.push_back(release.Read(out + "/DISK1.IMG"));
    }
    unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_TRUE(images[0] == images[1]);
    // 1600000000 is 2020-09-13 in UTC, so the date on the disk is the one given and not that of
    // the checkout.
    EXPECT_NE(Shell("mdir -i " + release.path() + "/out1700000000/DISK1.IMG ::").find("2020-09-13"), std::string::npos);
}

TEST_F(ReleaseFileTest, NamesTheLineOfEachMistake) {
    struct Case {
        const char* name;
        std::string text;
        // All of these have to appear in the output of one run, so the tool must go on after the
        // first mistake. The number after qx.toml is the line in `text`, counted from 1. A missing
        // key has no line of its own, so it is reported at the line of [disks]. The label case has
        // 11 characters, as many as a FAT label holds, so the disk number behind it is one too
        // many.
        std::vector<std::string> messages;
    } cases[] = {
        {"no program", "out = \"out\"\n[disks]\nsize = \"360K\"\nproduct = \"product\"\n", {"qx.toml: no program, neither in the file nor as --program"}},
        {"keys and types", "program = 7\nout = \"out\"\nsize = \"360K\"\n[disks]\nsize = \"360K\"\nproduct = \"product\"\nprograms = [\"a.exe\"]\n"
                           "[values]\nColour = 1\nStuffText = [1]\n",
         {"qx.toml:1: program takes a string", "qx.toml:3: no key \"size\" at the top", "qx.toml:7: programs belongs to the archive mode",
          "qx.toml:9: no field is named \"Colour\"", "qx.toml:10: StuffText takes a string, a whole number or true/false"}},
        {"missing", "out = \"out\"\n[disks]\nlabel = \"QX\"\n",
         {"qx.toml:2: [disks] needs product", "qx.toml:2: [disks] needs size"}},
        {"syntax", "program = \"INSTALL.COM\"\nout = \"out\n", {"qx.toml:2:"}},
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
        // No case may get as far as an image, and the program named in the release file must stay
        // as it was.
        EXPECT_FALSE(release.Exists("out/DISK1.IMG"));
        EXPECT_TRUE(release.Read("INSTALL.COM") == program);
    }
}

TEST_F(QxconfTest, DisksPacksTheProductIntoOneExtractorPerDisk) {
    harness::Folder product;
    product.Write("README.TXT", Part('r', 40000));
    product.Write("SUB/DEEP/A.TXT", Part('a', 700));
    std::string out = work.path() + "/release";
    const struct {
        std::vector<std::string> extra;
        // At 32 KB, 40,000 bytes take two clusters and 700 take one; with the three folders that
        // is 6 * 32,768 = 196,608. At 512 bytes they take 79 and 2, so 84 * 512 = 43,008. Unlike
        // in the copy mode, INSTALL.COM is not counted.
        const char* space;   // the target directory and its two folders a cluster each, then the files
    } cases[] = {
        {{}, "196608"},                          // 3 + 2 + 1 clusters of 32 KB
        {{"--cluster", "512"}, "43008"},         // 3 + 79 + 2 clusters of 512 bytes
    };
    for (const auto& c : cases) {
        // Both cases write to the same folder, so the images of the first are removed before the
        // second runs.
        std::filesystem::remove_all(out);
        std::vector<std::string> arguments = {"disks", file, "--size", "360K", "--out", out, "--pack", product.path(), "--archive", "qx"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        Result r = Qxconf(scratch, arguments);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Shell("mdir -b -i " + out + "/DISK1.IMG ::"), "::/INSTALL.COM\n::/QX.EXE\n") << "one disk: NAME.EXE";
        // The program is copied out of the image and listed by unzip, which finds an archive
        // behind program code because its directory stands at the end of the file. The entries
        // ending in a slash are the folders themselves.
        std::string listing = Shell("mtype -i " + out + "/DISK1.IMG ::QX.EXE > " + work.path() + "/QX.EXE && unzip -l " + work.path() + "/QX.EXE");
        for (const char* entry : {"README.TXT", "SUB/", "SUB/DEEP/", "SUB/DEEP/A.TXT"}) EXPECT_NE(listing.find(entry), std::string::npos) << listing;
        std::vector<std::string> fields = FieldsAsLoaded(Shell("mtype -i " + out + "/DISK1.IMG ::INSTALL.COM"));
        EXPECT_EQ(fields[DiskCount], "1");
        EXPECT_EQ(fields[ArchiveName], "QX");
        EXPECT_EQ(fields[SpaceNeeded], c.space);
    }
}

TEST_F(QxconfTest, DisksRefusesAPackItCannotMake) {
    // As with set, 2 means options that exclude one another and 1 a value or file that cannot be
    // used. The 65,536 bytes in the space message are one cluster of 32 KB for the target
    // directory and one for the single byte of A.TXT.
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
        {"space given too small", "A.TXT", {"SpaceNeeded=1000"}, 1, "less than the 65536 bytes the installation takes on the target drive (in clusters"},
        {"programs besides", "A.TXT", {"--archive", "QX", "--program", "X.EXE"}, 2, "--pack excludes --program"},
        {"a copy besides", "A.TXT", {"--product", "."}, 2, "--product excludes --pack"},
        {"an extension", "A.TXT", {"--archive", "QX.EXE"}, 1, "give the name without an extension"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        harness::Folder product;
        // `file` may name a subfolder, so the first two cases show that names are checked below
        // the top of the product as well.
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
