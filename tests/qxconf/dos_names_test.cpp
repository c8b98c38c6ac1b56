// dos_names_test.cpp: one DOS-name rule, one verdict: the typed target path, the extractor's entry
// names, a product file in the copy and the pack mode, ArchiveName and the volume label judged on
// the same names; and a release whose product DOS cannot hold refused in both modes with its line.
#include <filesystem>

#include "extractor/extractor.h"
#include "rules/target_path.h"
#include "qxconf_run.h"

namespace {

using namespace qxconf_run;

enum class Verdict { Holds, Device, Shape, Character, HostBytes };

// What a host tool says for each verdict; HostBytes is the host's own refusal.
const char* ReasonOf(Verdict verdict) {
    switch (verdict) {
    case Verdict::Device: return NameFaultReason(NameFault::Device);
    case Verdict::Shape: return NameFaultReason(NameFault::Shape);
    case Verdict::Character: return NameFaultReason(NameFault::Character);
    case Verdict::HostBytes: return "is a UTF-8 name";
    default: return "";
    }
}

enum class Label { Holds, Refused, NoLabel };   // NoLabel: a name with a dot, which no label holds

struct Case {
    const char* name;
    Verdict verdict;
    Label label;   // a label names no file, so a device's name is a label like any other
};

// Extensions a program of the archive mode may have, so that ArchiveName is judged by the name rule.
const Case Cases[] = {
    {"SETUP.EXE", Verdict::Holds, Label::NoLabel},
    {"GO", Verdict::Holds, Label::Holds},
    {"COM5.EXE", Verdict::Holds, Label::NoLabel},
    {"CON.EXE", Verdict::Device, Label::NoLabel},
    {"nul", Verdict::Device, Label::Holds},
    {"CLOCK$", Verdict::Device, Label::Holds},
    {"CONFIG$.COM", Verdict::Device, Label::NoLabel},
    {"lpt1.bat", Verdict::Device, Label::NoLabel},
    {"LONGFILENAME", Verdict::Shape, Label::Refused},
    {"A.B.EXE", Verdict::Shape, Label::NoLabel},
    {"SETUP.", Verdict::Shape, Label::NoLabel},
    {"SETUP.EXEC", Verdict::Shape, Label::NoLabel},
    {"A+B.EXE", Verdict::Character, Label::NoLabel},
    {"A;B", Verdict::Character, Label::Refused},
    {"\xC3\x9C" "BER.EXE", Verdict::HostBytes, Label::NoLabel},
    {"M\xC3\x9C" "SIK", Verdict::HostBytes, Label::Refused},
};

std::string Upper(std::string s) {
    for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
    return s;
}

// The DOS side sees a host name's bytes from 80h up as its code page's characters, and holds them.
Verdict OnDos(Verdict verdict) { return verdict == Verdict::HostBytes ? Verdict::Holds : verdict; }

Verdict OfPath(PathFault fault) {
    switch (fault) {
    case PathFault::None: return Verdict::Holds;
    case PathFault::DeviceName: return Verdict::Device;
    case PathFault::NameShape: return Verdict::Shape;
    case PathFault::NameCharacter: return Verdict::Character;
    default: return Verdict::HostBytes;   // no verdict of the table
    }
}

// The extractor tells a device from any other name it refuses.
bool SameForEntry(NameProblem problem, Verdict verdict) {
    switch (OnDos(verdict)) {
    case Verdict::Holds: return problem == NameAccepted;
    case Verdict::Device: return problem == NameIsDevice;
    default: return problem == NameNotDos;
    }
}

class DosNameTest : public QxconfTest {
protected:
    // A qxconf refusal says the rule's reason; a name that holds goes through.
    void ExpectVerdict(const Result& r, Verdict verdict, const std::string& caller) {
        if (verdict == Verdict::Holds) {
            EXPECT_EQ(r.status, 0) << caller << ": " << r.err;
            return;
        }
        EXPECT_EQ(r.status, 1) << caller;
        EXPECT_NE(r.err.find(ReasonOf(verdict)), std::string::npos) << caller << ": " << r.err;
    }
};

TEST_F(DosNameTest, EveryCallerOfTheRuleGivesTheSameVerdict) {
    int run = 0;
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name, upper = Upper(name), path = "C:\\" + upper;
        EXPECT_EQ(OfPath(TargetPathFault(reinterpret_cast<const uint8_t*>(path.data()), uint16_t(path.size()), CommandTextLimit)),
                  OnDos(c.verdict)) << "the typed target path";
        char dosPath[LongestPath + 1];
        bool isDirectory;
        EXPECT_TRUE(SameForEntry(DosPathOf(reinterpret_cast<const uint8_t*>(c.name), uint16_t(name.size()), dosPath, isDirectory), c.verdict))
            << "the entry name";

        harness::Folder product;
        product.Write(name, "x");
        for (const char* mode : {"--product", "--pack"}) {
            std::string out = work.path() + "/out" + std::to_string(++run);
            ExpectVerdict(Qxconf(scratch, {"disks", file, "--size", "360K", "--out", out, mode, product.path()}), c.verdict, mode);
            if (c.verdict != Verdict::Holds) {
                EXPECT_FALSE(std::filesystem::exists(out)) << mode << ": nothing is written";
            }
        }

        Result set = Qxconf(scratch, {"set", file, "ArchiveName=" + name});
        if (c.verdict == Verdict::HostBytes) {
            EXPECT_EQ(set.status, 1) << "ArchiveName: a field holds printable ASCII alone";
        } else {
            ExpectVerdict(set, c.verdict, "ArchiveName");
        }
        work.Write("INSTALL.COM", program);

        if (c.label == Label::NoLabel) continue;
        harness::Folder plain;
        plain.Write("A.TXT", "x");
        std::string out = work.path() + "/out" + std::to_string(++run);
        Result label = Qxconf(scratch, {"disks", file, "--size", "360K", "--out", out, "--product", plain.path(), "--label", name});
        EXPECT_EQ(label.status, c.label == Label::Holds ? 0 : 1) << "the label: " << label.err;
    }
}

TEST_F(DosNameTest, PackRefusesAFileNamedAsOneTheExtractorWritesBesideIt) {
    const struct {
        const char *name, *refused;
    } cases[] = {{"QXUNZIP.$$$", "QXUNZIP.$$$"}, {"qxunzip.old", "qxunzip.old"}, {"DATA/QXUNZIP.REL", "DATA/QXUNZIP.REL"},
                 {"QXUNZIP.OLD/README.TXT", "QXUNZIP.OLD"}};   // the folder the extractor keeps an earlier file in
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        harness::Folder product;
        product.Write("A.TXT", "x");
        product.Write(c.name, "x");
        std::string out = work.path() + "/out";
        Result r = Qxconf(scratch, {"disks", file, "--size", "360K", "--out", out, "--pack", product.path()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(std::string(c.refused) + " is named as one the extractor writes"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    harness::Folder product;
    product.Write("QXUNZIP/QXUNZIP.EXE", "x");   // a folder and a file of the stem: none of its own names
    EXPECT_EQ(Qxconf(scratch, {"disks", file, "--size", "360K", "--out", work.path() + "/out", "--pack", product.path()}).status, 0);
}

TEST_F(ReleaseFileTest, AProductDosCannotHoldIsRefusedWithItsLineInBothModes) {
    for (const char* name : {"CON.TXT", "nul", "\xC3\x9C" "BER.TXT"}) release.Write(std::string("product/") + name, "x");
    const std::string copy = "product = \"product\"\n";
    for (const std::string& mode : {copy, std::string("pack = \"product\"\n")}) {
        SCOPED_TRACE(mode);
        std::string text = Every("out");
        text.replace(text.find(copy), copy.size(), mode);
        std::filesystem::create_directory(release.path() + "/out");
        Result r = Build(text);
        EXPECT_EQ(r.status, 1);
        std::string line = release.path() + "/qx.toml:9: ";
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
        for (const std::string& reason : {"/product/CON.TXT " + std::string(ReasonOf(Verdict::Device)),
                                          "/product/nul " + std::string(ReasonOf(Verdict::Device)),
                                          "/product/\xC3\x9C" "BER.TXT " + std::string(ReasonOf(Verdict::HostBytes))})
            EXPECT_NE(r.err.find(reason), std::string::npos) << reason << " in " << r.err;
        EXPECT_TRUE(release.List("out").empty()) << "the output folder is left as it was";
    }
}

}  // namespace
