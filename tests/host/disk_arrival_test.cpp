// Which disk the installation takes at each ask, and whether what it brought over arrived: the
// wrong disk, a listing of any length, an archive that brings nothing, hidden files in the target,
// and a way out at every disk prompt; every drive read back afterwards.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "harness.h"
#include "platform/sim/services.h"

namespace {

using Files = std::map<std::string, std::string>;   // by '/' separated path, as harness::Contents gives

struct Disk {
    std::string label;   // "" for none
    Files files;
};

// In the drive before the key of that index is read: 0 and 1 are the accepted path and y, 2 the
// first key at 'Insert DISK 2'.
using Swaps = std::map<uint32_t, Disk>;

const char Completed[] = "Installation Completed!";
const char Canceled[] = "Installation Canceled!";
const Files Program = {{"INSTALL.COM", "program"}};

// `files` and `more`, a file of `more` in place of one of the same name.
Files With(Files files, const Files& more) {
    for (const auto& [name, bytes] : more) files[name] = bytes;
    return files;
}

// Files below QX on C:, as Contents names them, with the folder itself and the interpreter.
Files OnC(const Files& inTarget) {
    Files c = {{"COMMAND.COM", "interpreter"}, {"QX", "/"}};
    for (const auto& [name, bytes] : inTarget) c["QX/" + name] = bytes;
    return c;
}

void PutDisk(const std::string& folder, const Disk& disk) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
    for (const auto& [name, bytes] : disk.files) std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    if (disk.label.empty()) sim::NextRun().labels.erase('A');
    else sim::NextRun().labels['A'] = disk.label;
}

std::vector<std::string> Lines(const std::string& output) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = output.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(output.substr(start, end - start));
    return lines;
}

// Whether `wanted` stands in `lines` in that order, each line whole, others between allowed.
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    size_t at = 0;
    for (const std::string& line : lines)
        if (at < wanted.size() && line == wanted[at]) ++at;
    return at == wanted.size();
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += "'" + line + "'\n";
    return all;
}

class DiskArrivalTest : public harness::SimTest {
protected:
    harness::Folder a, c;

    // The machine with disk `first` in A:, `target` already in C:\QX (the user's, or an earlier
    // installation's), and the configuration's DiskCount and ArchiveName.
    void Prepare(const std::string& disks, const std::string& archive, const Disk& first, const Files& target) {
        sim::Setup& setup = sim::NextRun();
        setup.drives['A'] = {a.path()};
        setup.drives['C'] = {c.path()};
        setup.drives['C'].freeClusters = 5000;
        PutDisk(a.path(), first);
        for (const auto& entry : std::filesystem::directory_iterator(c.path())) std::filesystem::remove_all(entry.path());
        c.Write("COMMAND.COM", "interpreter");
        std::filesystem::create_directory(c.path() + "/QX");
        for (const auto& [name, bytes] : target) {
            if (bytes == "/") std::filesystem::create_directories(c.path() + "/QX/" + name);
            else c.Write("QX/" + name, bytes);
        }
        harness::LoadProgramImage(harness::ConfiguredImage({"Done.", disks, "", "", archive, "", "", "31", "14", "C:\\QX"}));
    }

    // Runs the installation with Enter, y and then `keys`, the disks put in as `swaps` says.
    std::vector<std::string> Install(const std::string& keys, const Swaps& swaps) {
        for (const auto& [key, disk] : swaps) {
            std::string folder = a.path();
            sim::NextRun().beforeKey[key] = [folder, disk] { PutDisk(folder, disk); };
        }
        harness::Type("\ry" + keys);
        EXPECT_TRUE(sim::StartProgram()) << sim::Machine().abort;
        EXPECT_STREQ(sim::Machine().abort, "");
        EXPECT_TRUE(sim::Machine().ended);
        return Lines(sim::Output());
    }
};

// ---- Copy mode: the disk asked for, or asked again ---------------------------------------------

struct CopyCase {
    const char* name;
    const char* disks;
    Disk first;
    Swaps swaps;
    std::string keys;
    std::vector<std::string> shown;   // in this order
    Files before, after;              // C:\QX
};

void PrintTo(const CopyCase& k, std::ostream* os) { *os << k.name; }

const Disk UsersFloppy = {"", {{"README.TXT", "the user's notes"}, {"BUDGET.WK1", "the user's sums"}}};
const Files Disk1 = With(Program, {{"README.TXT", "read me"}, {"P1.TXT", "piece 1"}});
const Files Disk2 = {{"P2.TXT", "piece 2"}}, Disk3 = {{"P3.TXT", "piece 3"}};
const std::string NotDisk2 = " ERROR!  This is not DISK 2.", NotDisk3 = " ERROR!  This is not DISK 3.";
const std::string Ask2 = "Insert DISK 2 then press ENTER.", Ask3 = "Insert DISK 3 then press ENTER.";

const CopyCase CopyCases[] = {
    // A release that carries labels (qxconf's: the label and the disk's number; DOS names a label of
    // more than 8 characters with a dot behind the 8th).
    {"the user's floppy, labelled release", "2", {"QX DEMO 1", Disk1},
     {{2, UsersFloppy}, {3, {"QX DEMO 2", Disk2}}}, "\r\r",
     {Ask2, NotDisk2, Ask2, Completed}, {}, With(Disk1, Disk2)},
    {"disk 1 again at disk 3, labelled", "3", {"QX DEMO 1", Disk1},
     {{2, {"QX DEMO 2", Disk2}}, {3, {"QX DEMO 1", Disk1}}, {4, {"QX DEMO 3", Disk3}}}, "\r\r\r",
     {Ask2, Ask3, NotDisk3, Ask3, Completed}, {}, With(With(Disk1, Disk2), Disk3)},
    {"a short label", "2", {"DISK1", Disk1}, {{2, {"DISK3", Disk3}}, {3, {"DISK2", Disk2}}}, "\r\r",
     {Ask2, NotDisk2, Ask2, Completed}, {}, With(Disk1, Disk2)},
    // The label tells the disk even where the files would not: disk 2 of a labelled release may
    // replace a file of disk 1, and one without its label is not disk 2 whatever it holds.
    {"a labelled disk replacing a file", "2", {"QX DEMO 1", Disk1},
     {{2, {"QX DEMO 2", {{"README.TXT", "read me, new"}}}}}, "\r", {Ask2, Completed}, {},
     With(Disk1, {{"README.TXT", "read me, new"}})},
    {"disk 2 without its label", "2", {"QX DEMO 1", Disk1}, {{2, {"", Disk2}}}, "\r\x1b",
     {Ask2, NotDisk2, Ask2, Canceled}, {}, Disk1},
    // Without labels (hand-made disks, or a label that numbers nothing), a disk that would replace
    // a file an earlier disk of this run brought is not the next disk.
    {"the user's floppy, no labels", "2", {"", Disk1}, {{2, UsersFloppy}}, "\r\x1b",
     {Ask2, NotDisk2, Ask2, Canceled}, {}, Disk1},
    {"disk 1 again at disk 3, no labels", "3", {"", Disk1}, {{2, {"", Disk2}}, {3, {"", Disk1}}, {4, {"", Disk3}}},
     "\r\r\r", {Ask2, Ask3, NotDisk3, Ask3, Completed}, {}, With(With(Disk1, Disk2), Disk3)},
    {"disk 2 again at disk 3, no labels", "3", {"", Disk1}, {{2, {"", Disk2}}}, "\r\r\x1b",
     {Ask2, Ask3, NotDisk3, Ask3, Canceled}, {}, With(Disk1, Disk2)},
    {"a label that numbers nothing", "2", {"MY DISK", Disk1}, {{2, {"MY DISK", UsersFloppy.files}}}, "\r\x03",
     {Ask2, NotDisk2, Ask2, Canceled}, {}, Disk1},
    // What the target held before this run (an earlier installation) may be replaced by any disk.
    {"over an earlier installation", "2", {"", Disk1}, {{2, {"", Disk2}}}, "\r", {Ask2, Completed},
     {{"P2.TXT", "piece 2, old"}, {"NOTES.TXT", "the user's"}}, With(With(Disk1, Disk2), {{"NOTES.TXT", "the user's"}})},
    // Esc and Ctrl-C cancel at the first ask as at a later one; other keys wait for Enter.
    {"Esc at the first ask", "2", {"", Disk1}, {{2, {"", Disk2}}}, "\x1b", {Ask2, Canceled}, {}, Disk1},
    {"Ctrl-C at the first ask", "2", {"", Disk1}, {{2, {"", Disk2}}}, "\x03", {Ask2, Canceled}, {}, Disk1},
    {"Ctrl-C when asked again", "2", {"QX DEMO 1", Disk1}, {{2, UsersFloppy}}, "\r\x03",
     {Ask2, NotDisk2, Ask2, Canceled}, {}, Disk1},
    {"other keys wait", "2", {"", Disk1}, {{2, {"", Disk2}}}, "xn \r", {Ask2, Completed}, {}, With(Disk1, Disk2)},
};

class CopyDiskTest : public DiskArrivalTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyDiskTest, TakesOnlyTheDiskAskedFor) {
    const CopyCase& k = GetParam();
    Prepare(k.disks, "", k.first, k.before);
    std::vector<std::string> lines = Install(k.keys, k.swaps);
    EXPECT_TRUE(InOrder(lines, k.shown)) << Joined(lines);
    bool completes = k.shown.back() == Completed;
    EXPECT_EQ(InOrder(lines, {Completed}), completes) << Joined(lines);
    EXPECT_EQ(InOrder(lines, {Canceled}), !completes) << Joined(lines);
    EXPECT_EQ(harness::Contents(c.path()), OnC(k.after));
    const Disk* inDrive = &k.first;
    for (const auto& [key, disk] : k.swaps)
        if (key < sim::Machine().keysTaken) inDrive = &disk;
    EXPECT_EQ(harness::Contents(a.path()), inDrive->files) << "the disk in the drive changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyDiskTest, ::testing::ValuesIn(CopyCases),
                         [](const ::testing::TestParamInfo<CopyCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name)) name += std::isalnum(uint8_t(ch)) ? ch : '_';
                             return name;
                         });

// ---- Copy mode: a listing of any length ---------------------------------------------------------

std::string Numbered(int n) {
    std::string digits = std::to_string(n);
    return "F" + std::string(4 - digits.size(), '0') + digits + ".DAT";
}

// Around the counts whose listing once overflowed the text space (its doubling copy cut at a byte
// that was no record's end, every later record read out of step: a phantom name, and a result that
// flipped with the count's parity), every file is looked for, and the run says which did not come.
TEST_F(DiskArrivalTest, ManyFilesAreAllChecked) {
    struct Count {
        int files, fit;   // the files on the disk, and how many of them the target drive has room for
        std::vector<std::string> missing;
    };
    const Count counts[] = {
        {999, 999, {}},
        {1000, 1000, {}},
        {1201, 1201, {}},
        {1202, 1202, {}},
        {1000, 999, {"INSTALL.COM"}},
        {1201, 1150, {Numbered(1150), Numbered(1151), Numbered(1152), Numbered(1153), " and 47 more."}},
    };
    for (const Count& count : counts) {
        SCOPED_TRACE(std::to_string(count.files) + " files, room for " + std::to_string(count.fit));
        harness::FreshSetup();
        Disk disk = {"", Program};
        for (int i = 0; i < count.files - 1; ++i) disk.files[Numbered(i)] = std::string(100, char('a' + i % 26));
        Prepare("1", "", disk, {});
        // Each file takes one cluster; the copy stops at the first that finds none, which stands cut.
        sim::NextRun().drives['C'].freeClusters = uint16_t(count.fit);
        std::vector<std::string> lines = Install("", {});
        bool whole = count.missing.empty();
        EXPECT_EQ(InOrder(lines, {Completed}), whole) << Joined(lines);
        Files arrived = harness::Contents(c.path() + "/QX");
        if (whole) {
            EXPECT_EQ(arrived, disk.files);
            continue;
        }
        std::vector<std::string> reason = {Canceled, " ERROR!  Not copied whole:"};
        for (const std::string& name : count.missing) reason.push_back(name[0] == ' ' ? name : " " + name);
        EXPECT_TRUE(InOrder(lines, reason)) << Joined(lines);
        size_t shown = std::min<size_t>(count.missing.size(), 4);
        for (size_t i = 0; i < shown; ++i)
            EXPECT_TRUE(arrived.count(count.missing[i]) == 0 || arrived[count.missing[i]].size() < 100) << count.missing[i];
        EXPECT_EQ(harness::Contents(a.path()), disk.files) << "the distribution disk changed";
    }
}

// Without labels the run keeps a hash of each name it brought while more disks follow: where the
// text space cannot hold them all, it says so rather than forget some.
TEST_F(DiskArrivalTest, TheNamesBroughtAreAllKeptOrTheRunSaysItCannot) {
    Disk disk = {"", {}};
    for (int i = 0; i < 600; ++i) disk.files[Numbered(i)] = "x";
    Prepare("2", "", disk, disk.files);   // as if the copy had brought them
    sim::Reset();
    const Text source("A:\\"), target("C:\\QX\\");
    for (bool crowded : {false, true}) {
        for (bool more : {false, true}) {
            SCOPED_TRACE(std::string(crowded ? "crowded" : "roomy") + (more ? ", more disks follow" : ", the last disk"));
            ReleaseArrivalState();
            Text crowd(std::string(crowded ? TextSpaceFree() - 2000 : 1, 'c').c_str());
            LearnRelease(source);
            EXPECT_EQ(CopyDiskFault(1, source), nullptr);
            Text names;
            uint16_t missing = 1;
            bool held = NotArrived(source, target, more, 4, names, missing);
            EXPECT_EQ(missing, 0);
            EXPECT_EQ(held, !(crowded && more));
            ReleaseText(crowd);
            // Kept whole, the names tell that the same disk again is not the next one.
            EXPECT_EQ(CopyDiskFault(2, source), held && more ? NotThisDisk : nullptr);
        }
    }
    ReleaseArrivalState();
}

// COPY writes over an older hidden or system file in the target, which a search finds only when it
// asks for them.
TEST_F(DiskArrivalTest, HiddenAndSystemFilesOfTheTargetAreSeen) {
    for (uint8_t bits : {uint8_t(HiddenFile), uint8_t(SystemFile), uint8_t(HiddenFile | SystemFile)}) {
        SCOPED_TRACE(int(bits));
        harness::FreshSetup();
        Prepare("1", "", {"", Disk1}, {{"README.TXT", "an older read me, hidden"}});
        sim::NextRun().attributes["C:\\QX\\README.TXT"] = bits;
        std::vector<std::string> lines = Install("", {});
        EXPECT_TRUE(InOrder(lines, {Completed})) << Joined(lines);
        EXPECT_EQ(harness::Contents(c.path()), OnC(Disk1));
    }
}

// ---- Archive mode: something must arrive --------------------------------------------------------

struct ArchiveCase {
    const char* name;
    const char* disks;
    std::string archive;                 // ArchiveName
    std::map<std::string, Files> writes; // by the archive's DOS path: what it writes into the target
    uint16_t end;                        // how the interpreter or the program tells its end
    std::vector<std::string> shown;
    Files before, after;                 // C:\QX
};

void PrintTo(const ArchiveCase& k, std::ostream* os) { *os << k.name; }

const Files Product = {{"QX.EXE", "product"}};

const ArchiveCase ArchiveCases[] = {
    {"a program that writes nothing", "1", "QXPACKS.COM", {{"A:\\QXPACKS.COM", {}}}, 0,
     {Canceled, " ERROR!  Nothing arrived from A:\\QXPACKS.COM."}, {}, {}},
    {"a program that writes nothing into an earlier installation", "1", "QXPACKS.COM", {{"A:\\QXPACKS.COM", {}}}, 0,
     {Canceled, " ERROR!  Nothing arrived from A:\\QXPACKS.COM."}, Product, Product},
    {"a program that replaces a file", "1", "QXPACKS.COM", {{"A:\\QXPACKS.COM", {{"QX.EXE", "product 2"}}}}, 0,
     {Completed}, Product, {{"QX.EXE", "product 2"}}},
    {"a program that adds a folder", "1", "QXPACKS.COM", {{"A:\\QXPACKS.COM", {{"SUB", "/"}}}}, 0, {Completed}, {},
     {{"SUB", "/"}}},
    {"a program that brings a hidden file", "1", "QXPACKS.COM", {{"A:\\QXPACKS.COM", {{"QX.SYS", "hidden"}}}}, 0,
     {Completed}, {}, {{"QX.SYS", "hidden"}}},
    // A later disk may write only below the target: the rest of a split file, or a folder's file.
    {"the second disk adds to a file in a folder", "2", "DATA",
     {{"A:\\DATA1.COM", {{"SUB", "/"}, {"SUB/BIG.DAT", "first half"}}}, {"A:\\DATA2.COM", {{"SUB/BIG.DAT", "first half, second half"}}}}, 0,
     {"Insert DISK 2 then press ENTER.", Completed}, {}, {{"SUB", "/"}, {"SUB/BIG.DAT", "first half, second half"}}},
    {"a folder's file replaced", "1", "QXPACKS.COM", {{"A:\\QXPACKS.COM", {{"SUB/QX.DAT", "newer"}}}}, 0, {Completed},
     {{"SUB", "/"}, {"SUB/QX.DAT", "old"}}, {{"SUB", "/"}, {"SUB/QX.DAT", "newer"}}},
    {"the second disk brings nothing", "2", "DATA", {{"A:\\DATA1.COM", Product}, {"A:\\DATA2.COM", {}}}, 0,
     {"Insert DISK 2 then press ENTER.", Canceled, " ERROR!  Nothing arrived from A:\\DATA2.COM."}, {}, Product},
    // A batch file's end is the interpreter's: where it hands back the last command's code, that
    // decides; where it hands back 0, what arrived still does.
    {"a batch whose last command fails", "1", "SETUP", {{"A:\\SETUP.BAT", Product}}, 1,
     {Canceled, " ERROR!  A:\\SETUP.BAT ended with code 1."}, {}, Product},
    {"a batch that writes nothing", "1", "SETUP", {{"A:\\SETUP.BAT", {}}}, 0,
     {Canceled, " ERROR!  Nothing arrived from A:\\SETUP.BAT."}, {}, {}},
    {"a batch that brings the product", "1", "SETUP", {{"A:\\SETUP.BAT", Product}}, 0, {Completed}, {}, Product},
};

class ArchiveArrivalTest : public DiskArrivalTest, public ::testing::WithParamInterface<ArchiveCase> {};

TEST_P(ArchiveArrivalTest, NoSuccessWithoutSomethingArrived) {
    const ArchiveCase& k = GetParam();
    Files disk = Program;
    for (const auto& [path, files] : k.writes) disk[path.substr(3)] = "archive";
    Prepare(k.disks, k.archive, {"", disk}, k.before);
    // What the archive makes as a system file, DOS keeps as one.
    for (const auto& [path, files] : k.writes)
        for (const auto& [name, bytes] : files)
            if (name.size() > 4 && name.substr(name.size() - 4) == ".SYS") sim::NextRun().attributes["C:\\QX\\" + name] = HiddenFile | SystemFile;
    for (const auto& [path, files] : k.writes) {
        uint16_t end = k.end;
        Files writes = files;
        sim::NextRun().programs[path] = [writes, end](const std::string&) {
            for (const auto& [name, bytes] : writes) {
                std::string dosName = name;
                std::replace(dosName.begin(), dosName.end(), '/', '\\');
                if (bytes == "/") std::filesystem::create_directory(sim::HostPath(dosName));
                else std::ofstream(sim::HostPath(dosName)) << bytes;
            }
            sim::Machine().childEnd = end;
        };
    }
    std::vector<std::string> lines = Install("\r", {});
    EXPECT_TRUE(InOrder(lines, k.shown)) << Joined(lines);
    bool completes = k.shown.back() == Completed;
    EXPECT_EQ(InOrder(lines, {Completed}), completes) << Joined(lines);
    EXPECT_EQ(harness::Contents(c.path()), OnC(k.after));
    EXPECT_EQ(harness::Contents(a.path()), disk) << "the distribution disk changed";
}

// A target of many folders is looked at as far as its first 64, in the order the searches give
// them: an archive's file in one of those counts, one only in a folder beyond them does not.
TEST_F(DiskArrivalTest, ManyFoldersAreLookedAtAsFarAsTheFirst64) {
    Files before;
    for (int i = 0; i < 100; ++i) before["D" + std::to_string(100 + i)] = "/";
    for (int folder : {162, 163}) {
        SCOPED_TRACE(folder);
        harness::FreshSetup();
        Prepare("1", "QXPACKS.COM", {"", With(Program, {{"QXPACKS.COM", "archive"}})}, before);
        std::string written = "D" + std::to_string(folder) + "\\QX.DAT";
        // The folder made long ago: a file made in it changes no entry of the target as DOS keeps them.
        std::filesystem::last_write_time(c.path() + "/QX/D" + std::to_string(folder), std::filesystem::file_time_type{});
        sim::NextRun().programs["A:\\QXPACKS.COM"] = [written](const std::string&) { std::ofstream(sim::HostPath(written)) << "product"; };
        std::vector<std::string> lines = Install("", {});
        bool seen = folder < 163;   // the target and its first 63 folders, D100 to D162
        EXPECT_EQ(InOrder(lines, {Completed}), seen) << Joined(lines);
        EXPECT_EQ(InOrder(lines, {" ERROR!  Nothing arrived from A:\\QXPACKS.COM."}), !seen) << Joined(lines);
        EXPECT_EQ(harness::Contents(c.path()), OnC(With(before, {{"D" + std::to_string(folder) + "/QX.DAT", "product"}})));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveArrivalTest, ::testing::ValuesIn(ArchiveCases),
                         [](const ::testing::TestParamInfo<ArchiveCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name)) name += std::isalnum(uint8_t(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace
