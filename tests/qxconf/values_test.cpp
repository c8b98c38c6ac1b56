// values_test.cpp: show, check and set on copies of the built INSTALL.COM: each value, each
// refusal, colours as show gives them and the file's replacement.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include <nlohmann/json.hpp>

#include "qxconf_run.h"
#include "tests/answer_cases.h"

namespace {

using namespace qxconf_run;

TEST_F(QxconfTest, SetsAllTenFieldsAndShowReadsThemBack) {
    Result set = Qxconf(scratch, {"set", file, "CompletionMessage=Run qx.", "DiskCount=3", "StuffText=cd \\qx",
                                  "ExitInTarget=n", "ArchiveName=data", "SpaceNeeded=2147483647", "ExecuteStuff=y",
                                  "ScreenColor=23", "HiliteColor=78", "defaultpath=d:\\apps\\qx"});
    ASSERT_EQ(set.status, 0) << set.err;
    std::string after = work.Read("INSTALL.COM");
    std::vector<std::string> expected = {"Run qx.", "3", "CD \\QX", "N", "DATA", "2147483647", "Y", "23", "78", "D:\\APPS\\QX"};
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
    EXPECT_EQ(fields["StuffText"]["keystrokes"], 7);
    EXPECT_EQ(fields["StuffText"]["fits"], true);
    EXPECT_EQ(fields["ArchiveName"]["first"], "DATA1");
    EXPECT_EQ(fields["ArchiveName"]["last"], "DATA3");
    EXPECT_EQ(fields["SpaceNeeded"]["bytes"], 2147483647);
    EXPECT_EQ(fields["HiliteColor"]["attribute"], 78);
    EXPECT_EQ(fields["HiliteColor"]["byte"], 78);
    EXPECT_EQ(fields["HiliteColor"]["colours"], "yellow on red");
    EXPECT_EQ(fields["DefaultPath"]["value"], "D:\\APPS\\QX");
    for (const auto& [name, field] : fields.items()) EXPECT_TRUE(field["problems"].empty()) << name;
}

TEST_F(QxconfTest, ShowTellsWhatTheRunMakesOfOddValues) {
    // Values the DOS setup stores without asking: colour 0 is taken as 7, disk count 0 as 1.
    std::string odd = program;
    std::string text = "Hi\xB3" "0\xB3" "0123456789ABCDEF\xB3" "YES\xB3\xB3\xB3\xB3" "0\xB3" "256\xB3" "C:QX\xB3";
    odd.replace(AreaOffset(program), text.size(), text);
    work.Write("INSTALL.COM", odd);
    // show lists what set would refuse, and says so by its exit status as check does.
    Result show = Qxconf(scratch, {"show", file});
    EXPECT_EQ(show.status, 1) << show.err;
    for (const char* line : {"1 disk\n", "16 keystrokes, more than the 15 that fit",
                             "attribute 7 (byte 07h), light grey on black", "attribute 256 (byte 00h), black on black",
                             "copy mode", "set refuses it: ExitInTarget \"YES\"", "set refuses it: DefaultPath \"C:QX\""})
        EXPECT_NE(show.out.find(line), std::string::npos) << line << "\n" << show.out;
    Result check = Qxconf(scratch, {"check", file});
    EXPECT_EQ(check.status, 1);
    for (const char* problem : {"ExitInTarget \"YES\"", "DefaultPath \"C:QX\"", "StuffText \"0123456789ABCDEF\""})
        EXPECT_NE(check.out.find(problem), std::string::npos) << problem << "\n" << check.out;
    EXPECT_EQ(check.out.find("ScreenColor"), std::string::npos) << "0 is a number, which the run takes as 7";
    work.Write("INSTALL.COM", program);
    EXPECT_EQ(Qxconf(scratch, {"check", file}).status, 0);
}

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
        {{"DefaultPath=C:\\CON"}, 1, "DefaultPath \"C:\\CON\": A name is one DOS keeps for a device"},
        {{"DefaultPath=C:\\QX\\"}, 1, "A name is missing between backslashes or at the end."},
        {{"DefaultPath=C:\\APPS\\QX\\SUB\\S"}, 1, "16 keystrokes do not fit the 15"},
        {{"StuffText=ABCDEFGHIJKLMNOP"}, 1, "StuffText \"ABCDEFGHIJKLMNOP\": 16 keystrokes do not fit"},
        // The 15 keystrokes of the file below no longer fit once Enter goes behind them.
        {{"ExecuteStuff=Y"}, 1, "StuffText \"ABCDEFGHIJKLMNO\": 16 keystrokes (with the Enter of ExecuteStuff=Y)"},
        {{"DiskCount=two"}, 1, "DiskCount \"TWO\": The number of disks is a number from 1 to 99."},
        {{"DiskCount=0"}, 1, "DiskCount \"0\""},
        {{"SpaceNeeded=5e5"}, 1, "SpaceNeeded \"5E5\": The space needed is a number of bytes up to 2147483647."},
        {{"SpaceNeeded=99999999999"}, 1, "SpaceNeeded"},
        {{"ScreenColor=256"}, 1, "ScreenColor \"256\": A colour is a number up to 255, the text unlike the background."},
        {{"HiliteColor=blue"}, 1, "HiliteColor \"BLUE\""},
        {{"ExitInTarget=yes"}, 1, "ExitInTarget \"YES\": is neither Y nor N"},
        {{"ArchiveName=DATA.EXE", "DiskCount=2"}, 1, "ArchiveName \"DATA.EXE\": has an extension"},
        {{"ArchiveName=LONGNAME"}, 1, "ArchiveName \"LONGNAME\": as LONGNAME9 is no DOS name"},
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

// The numbers setup asks again for (setup_run_test runs setup over the same table), refused with
// setup's reason; an archive name without extension keeps the many disks from being refused for it.
TEST_F(QxconfTest, RefusesTheNumbersSetupAsksAgainFor) {
    for (const answer_cases::Case& c : answer_cases::All()) {
        SCOPED_TRACE(std::string(FieldNames[c.field]) + "=" + c.value);
        work.Write("INSTALL.COM", program);
        Result r = Qxconf(scratch, {"set", file, "ArchiveName=DATA", std::string(FieldNames[c.field]) + "=" + c.value});
        EXPECT_EQ(r.status, c.taken ? 0 : 1) << r.err;
        if (c.taken) {
            EXPECT_EQ(FieldsAsLoaded(work.Read("INSTALL.COM"))[c.field], c.value);
            continue;
        }
        std::string refusal = std::string(FieldNames[c.field]) + " \"" + c.value + "\": " + answer_cases::Reason(c.field);
        EXPECT_NE(r.err.find(refusal), std::string::npos) << r.err;
        EXPECT_TRUE(work.Read("INSTALL.COM") == program) << "the file changed";
    }
}

// The ten values in the area of `program`, each behind its separator, padded as setup pads them.
std::string WithFields(std::string program, const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& field : fields) text += field + "\xB3";
    text.resize(std::max<size_t>(text.size(), ConfigTextSize), ' ');
    return program.replace(AreaOffset(program), text.size(), text);
}

// A value's bytes judged by the program's own rule (setup_run_test runs setup over the same table):
// what DOS's setup stores is no problem to check, and set takes what the rule takes in ASCII, since
// the host's bytes from 80h up are not the code page's characters they would show as.
TEST_F(QxconfTest, JudgesTheBytesOfValuesAsTheProgramsSetupStoresThem) {
    const std::vector<std::string> delivered = FieldsAsLoaded(program);
    for (const answer_cases::StoredCase& c : answer_cases::StoredAnswers()) {
        SCOPED_TRACE(std::string(FieldNames[c.field]) + "=" + c.value);
        if (c.stored) {
            std::vector<std::string> fields = delivered;
            fields[c.field] = c.value;
            work.Write("INSTALL.COM", WithFields(program, fields));
            ASSERT_EQ(FieldsAsLoaded(work.Read("INSTALL.COM"))[c.field], c.value);
            Result check = Qxconf(scratch, {"check", file});
            EXPECT_EQ(check.status, 0) << check.out;
        }
        work.Write("INSTALL.COM", program);
        Result set = Qxconf(scratch, {"set", file, std::string(FieldNames[c.field]) + "=" + c.value});
        bool taken = c.stored && answer_cases::IsAscii(c.value);
        EXPECT_EQ(set.status, taken ? 0 : 1) << set.err;
        EXPECT_EQ(FieldsAsLoaded(work.Read("INSTALL.COM"))[c.field], taken ? c.value : delivered[c.field]);
        if (c.stored && !taken) {
            EXPECT_NE(set.err.find("which DOS would show as a character of its code page"), std::string::npos) << set.err;
        }
    }
}

// The disk count and each disk's archive as the run takes them from DiskCount (host rules_test runs
// the installer's reading over the same table).
TEST_F(QxconfTest, ShowCountsTheDisksAsTheRunDoes) {
    std::vector<std::string> fields = FieldsAsLoaded(program);
    fields[ArchiveName] = "DATA";
    for (const answer_cases::DiskCountCase& c : answer_cases::DiskCounts()) {
        SCOPED_TRACE("DiskCount=" + c.value);
        fields[DiskCount] = c.value;
        work.Write("INSTALL.COM", WithFields(program, fields));
        Result show = Qxconf(scratch, {"show", file, "--json"});
        nlohmann::json shown = nlohmann::json::parse(show.out)["fields"];
        EXPECT_EQ(shown["DiskCount"]["disks"], c.disks);
        if (c.disks < 1) continue;
        EXPECT_EQ(shown["ArchiveName"]["first"], c.disks > 1 ? "DATA1" : "DATA");
        EXPECT_EQ(shown["ArchiveName"]["last"], c.last);
    }
}

// The archive names setup asks again for (setup_run_test runs setup over the same table), refused
// for the disk whose name the run could not start.
TEST_F(QxconfTest, RefusesTheArchiveNamesSetupAsksAgainFor) {
    for (const answer_cases::ArchiveCase& c : answer_cases::ArchiveNames()) {
        SCOPED_TRACE("ArchiveName=" + c.name + " DiskCount=" + c.disks);
        work.Write("INSTALL.COM", program);
        Result r = Qxconf(scratch, {"set", file, "ArchiveName=" + c.name, "DiskCount=" + c.disks});
        EXPECT_EQ(r.status, c.setupSays ? 1 : 0) << r.err;
        std::string upper = c.name;   // the value as the program reads it back
        for (char& ch : upper) ch = char(toupper(static_cast<unsigned char>(ch)));
        if (!c.setupSays) {
            EXPECT_EQ(FieldsAsLoaded(work.Read("INSTALL.COM"))[ArchiveName], upper);
            continue;
        }
        EXPECT_NE(r.err.find("ArchiveName \"" + upper + "\": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.qxconfSays), std::string::npos) << r.err;
        EXPECT_TRUE(work.Read("INSTALL.COM") == program) << "the file changed";
    }
}

// Values at the edge of what the run takes are set: the 15 keystrokes the type-ahead buffer holds,
// and archive programs by each extension the command interpreter runs.
TEST_F(QxconfTest, SetsValuesAtTheEdgeOfWhatTheRunTakes) {
    struct Case {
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
        EXPECT_EQ(FieldsAsLoaded(work.Read("INSTALL.COM"))[c.field], c.value);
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

TEST_F(QxconfTest, TakesColoursAsShowGivesThem) {
    // Each attribute, set by number, shown by name and byte; either set again gives the same number.
    for (int attribute : {1, 7, 0x4E, 0x70, 0x8F, 0xFF}) {
        SCOPED_TRACE(attribute);
        ASSERT_EQ(Qxconf(scratch, {"set", file, "ScreenColor=" + std::to_string(attribute)}).status, 0);
        nlohmann::json shown = nlohmann::json::parse(Qxconf(scratch, {"show", file, "--json"}).out)["fields"]["ScreenColor"];
        std::smatch byte;
        std::string meaning = shown["meaning"];
        ASSERT_TRUE(std::regex_search(meaning, byte, std::regex("byte ([0-9A-F]{2}h)"))) << meaning;
        for (const std::string& form : {shown["colours"].get<std::string>(), byte[1].str()}) {
            ASSERT_EQ(Qxconf(scratch, {"set", file, "ScreenColor=0", "HiliteColor=" + form}).status, 0) << form;
            EXPECT_EQ(FieldsAsLoaded(work.Read("INSTALL.COM"))[HiliteColor], std::to_string(attribute)) << form;
        }
    }
    struct Spelling {
        const char* given;
        const char* number;
    } spellings[] = {{"LIGHT BLUE on Cyan", "57"}, {"light gray on blue", "23"}, {"gray on red", "71"},
                     {"blinking dark gray on grey", "248"}, {"1fh", "31"}, {"Eh", "14"}};
    for (const Spelling& s : spellings) {
        ASSERT_EQ(Qxconf(scratch, {"set", file, std::string("HiliteColor=") + s.given}).status, 0) << s.given;
        EXPECT_EQ(FieldsAsLoaded(work.Read("INSTALL.COM"))[HiliteColor], s.number) << s.given;
    }
    for (const char* refused : {"white on yellow", "blue", "light on blue", "white on blue and more", "1Gh", "100h", "h"}) {
        Result r = Qxconf(scratch, {"set", file, std::string("ScreenColor=") + refused});
        EXPECT_EQ(r.status, 1) << refused;
        EXPECT_NE(r.err.find(": A colour is a number up to 255, the text unlike the background. Or as show prints it, the byte (1Eh) "
                             "or the colours, text on background (yellow on blue, blinking white on red): the text one of black, blue, "
                             "green, cyan, red, magenta, brown, light grey, dark grey, light blue, light green, light cyan, light red, "
                             "light magenta, yellow, white; the background one of the first eight.\n"),
                  std::string::npos)
            << r.err;
    }
}

}  // namespace
