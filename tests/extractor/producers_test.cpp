// producers_test.cpp: ZIPs that other programs write, made at test time from one product (Info-ZIP's
// zip, Python's zipfile, bsdtar, 7-Zip), each behind the extractor's code as a self-extractor is,
// extracted byte for byte on the simulated PC; and what it refuses (encrypted, another method, Zip64
// values beyond what DOS holds, damaged Zip64 records) with its own exit code and message.
#include <stdlib.h>

#include <functional>

#include "deflate_streams.h"
#include "extract_run.h"
#include "extractor/zip_format.h"

namespace {

using namespace extract_run;

const std::map<std::string, std::string>& Product() {
    static const std::map<std::string, std::string> files = {
        {"README.TXT", streams::Prose(5000, 1)},
        {"GAME.EXE", streams::Random(40000, 2)},
        {"DATA/LEVELS.DAT", streams::Prose(100000, 3)},
        {"DATA/EMPTY.DAT", ""},
    };
    return files;
}

// What C: holds once the whole product is in: its files and its folders.
std::map<std::string, std::string> Whole() {
    std::map<std::string, std::string> whole = Product();
    whole["DATA/"] = whole["SAVE/"] = "";
    return whole;
}

// Python's zipfile over the current folder, in name order: argv 1 the archive, 2 "stored" or
// "deflated", 3 what goes in front of every name.
const char PythonZip[] =
    "python3 -c 'import os, sys, zipfile\n"
    "method = zipfile.ZIP_STORED if sys.argv[2] == \"stored\" else zipfile.ZIP_DEFLATED\n"
    "with zipfile.ZipFile(sys.argv[1], \"w\", method) as z:\n"
    "    for folder, folders, files in sorted(os.walk(\".\")):\n"
    "        for name in sorted(folders):\n"
    "            z.writestr(sys.argv[3] + os.path.relpath(os.path.join(folder, name)) + \"/\", b\"\")\n"
    "        for name in sorted(files):\n"
    "            path = os.path.relpath(os.path.join(folder, name))\n"
    "            z.writestr(sys.argv[3] + path, open(path, \"rb\").read())\n' ";

void SetBytes(std::string& bytes, size_t at, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = char(value >> 8 * i);
}
void SetLong(std::string& bytes, size_t at, uint32_t value) { SetBytes(bytes, at, value, 4); }
uint32_t LongAt(const std::string& bytes, size_t at) { return zip::Long(reinterpret_cast<const uint8_t*>(bytes.data() + at)); }

size_t Signature(const std::string& bytes, uint32_t signature) {
    size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&signature), 4));
    EXPECT_NE(at, std::string::npos);
    return at;
}

// The central header of the entry `name`.
size_t CentralOf(const std::string& archive, const std::string& name) {
    uint32_t signature = zip::CentralSignature;
    std::string header(reinterpret_cast<const char*>(&signature), 4);
    for (size_t at = archive.find(header); at != std::string::npos; at = archive.find(header, at + 1))
        if (archive.compare(at + zip::CentralHeaderSize, name.size(), name) == 0) return at;
    ADD_FAILURE() << "no central entry " << name;
    return 0;
}

// The data of the Zip64 extra field of the central entry `name`.
size_t Zip64FieldOf(const std::string& archive, const std::string& name) {
    size_t central = CentralOf(archive, name);
    auto word = [&](size_t at) { return zip::Word(reinterpret_cast<const uint8_t*>(archive.data() + at)); };
    size_t at = central + zip::CentralHeaderSize + word(central + zip::central::NameLength);
    for (size_t end = at + word(central + zip::central::ExtraLength); at + 4 <= end; at += 4 + word(at + 2))
        if (word(at) == zip::Zip64FieldId) return at + 4;
    ADD_FAILURE() << "no Zip64 field in " << name;
    return 0;
}

using Patch = std::function<void(std::string&)>;

// The Zip64 end record's field `field` (or its high half, +4) set to `value`.
Patch Zip64End(uint16_t field, uint32_t value) {
    return [=](std::string& a) { SetLong(a, Signature(a, zip::Zip64EndSignature) + field, value); };
}

// The entry counts of the end record set to FFFFh and those of the Zip64 end record to `count`, as
// an archive of that many entries holds them.
Patch Zip64Count(uint32_t count) {
    return [=](std::string& a) {
        uint32_t signature = zip::EndSignature;
        size_t end = a.rfind(std::string(reinterpret_cast<const char*>(&signature), 4));
        for (uint16_t field : {zip::end::Entries, zip::end::DiskEntries}) SetBytes(a, end + field, zip::Zip64Word, 2);
        for (uint16_t field : {zip::zip64end::Entries, zip::zip64end::DiskEntries}) Zip64End(field, count)(a);
    };
}

// The central method field of the entry `name` set to `method`.
Patch MethodOf(const std::string& name, uint16_t method) {
    return [=](std::string& a) { SetBytes(a, CentralOf(a, name) + zip::central::Method, method, 2); };
}

class ProducersTest : public ExtractTest {
protected:
    // The archive `command` writes to {} in the product's folder.
    std::string Made(std::string command) {
        for (const auto& [name, bytes] : Product()) product.Write(name, bytes);
        fs::create_directories(product.At("SAVE"));
        std::string archive = work.At("made.zip");
        fs::remove(archive);
        command.replace(command.find("{}"), 2, archive);
        EXPECT_EQ(std::system(("cd " + product.path() + " && " + command + " >/dev/null").c_str()), 0) << command;
        return folders::ReadFile(archive);
    }

    folders::Folder product, work;
};

TEST_F(ProducersTest, EachArchiveIsExtractedWholeOrRefusedWithItsReason) {
    // Info-ZIP takes the comment from standard input, each line cut to 256 bytes or so.
    std::string comment;
    for (int line = 0; line < 100; ++line) comment += std::string(59, 'c') + "\n";
    work.Write("comment.txt", comment);
    const Patch none;
    const std::string damaged = "the archive is damaged or cut short", tooLarge = "too large for DOS: a Zip64 size, offset or entry count";
    const struct {
        const char* name;
        std::string command;
        Patch patch;
        int exit;
        std::string message;
    } cases[] = {
        {"zip -9", "zip -q -r -9 {} .", none, Done, ""},
        {"zip -0", "zip -q -r -0 {} .", none, Done, ""},
        {"zip -fz (Zip64)", "zip -q -r -fz {} .", none, Done, ""},
        {"zip -z, a comment of 6,000 bytes", "zip -q -r -z {} . <" + work.At("comment.txt"), none, Done, ""},
        {"python zipfile, stored", PythonZip + std::string("{} stored ''"), none, Done, ""},
        {"python zipfile, deflated", PythonZip + std::string("{} deflated ''"), none, Done, ""},
        {"python zipfile, ./ names", PythonZip + std::string("{} deflated ./"), none, Done, ""},
        {"bsdtar (./ names, data descriptors)", "bsdtar --format zip -cf {} .", none, Done, ""},
        {"7zz, deflated", "7zz a -tzip -bd {} .", none, Done, ""},
        {"7zz, stored", "7zz a -tzip -mx=0 -bd {} .", none, Done, ""},
        // bsdtar: Zip64 records whose values the end record holds too, and zeros padding its output
        // to 10,240-byte blocks behind the end record.
        {"bsdtar, Zip64 records", "bsdtar --format zip --options zip:zip64 -cf {} .", none, Done, ""},
        {"bsdtar to standard output, padded", "(bsdtar --format zip -cf - . > {})", none, Done, ""},
        {"zip -e", "zip -q -r -e -P secret {} .", none, Encrypted, "is encrypted; this extractor cannot decrypt"},
        // Other methods, each named; a number no archiver uses, by its number alone.
        {"zip -Z bzip2", "zip -q -r -Z bzip2 {} .", none, Unsupported, "README.TXT: packed by method 12 (BZip2), which this extractor does not know"},
        {"7zz, Deflate64", "7zz a -tzip -mm=Deflate64 -bd {} .", none, Unsupported, ": packed by method 9 (Deflate64), which this extractor does not know"},
        {"7zz, LZMA", "7zz a -tzip -mm=LZMA -bd {} .", none, Unsupported, ": packed by method 14 (LZMA), which this extractor does not know"},
        {"7zz, PPMd", "7zz a -tzip -mm=PPMd -bd {} .", none, Unsupported, ": packed by method 98 (PPMd), which this extractor does not know"},
        {"python zipfile, LZMA", "python3 -c 'import zipfile; z = zipfile.ZipFile(\"{}\", \"w\", zipfile.ZIP_LZMA); z.write(\"GAME.EXE\"); z.close()'",
         none, Unsupported, "QXUNZIP: GAME.EXE: packed by method 14 (LZMA), which this extractor does not know"},
        {"method 77", "zip -q -r -0 {} .", MethodOf("README.TXT", 77), Unsupported, "README.TXT: packed by method 77, which this extractor does not know"},
        // One part of a split set: its end record counts the disks before it.
        {"zip -s, its last part", "zip -q -r -0 -s 64k {} .", none, SplitPart, "QXUNZIP: A:\\QX.EXE is one part of a split archive (zip -s)"},
        {"zip -s -fz, its last part", "zip -q -r -0 -fz -s 64k {} .", none, SplitPart, "QXUNZIP: A:\\QX.EXE is one part of a split archive (zip -s)"},
        {"zip -fz, an entry's size beyond 4 GB", "zip -q -r -fz {} .",
         [](std::string& a) { SetLong(a, Zip64FieldOf(a, "DATA/LEVELS.DAT") + 4, 1); }, TooLarge, tooLarge},
        {"zip -fz, the directory's offset beyond 4 GB", "zip -q -r -fz {} .",
         Zip64End(zip::zip64end::DirectoryOffset + 4, 1), TooLarge, tooLarge},
        {"zip -fz, the entry count beyond 65,535", "zip -q -r -fz {} .", Zip64Count(0x10000), TooLarge, tooLarge},
        {"zip -fz, the end record's counts FFFFh too", "zip -q -r -fz {} .",
         [](std::string& a) { Zip64Count(LongAt(a, Signature(a, zip::Zip64EndSignature) + zip::zip64end::Entries))(a); }, Done, ""},
        {"zip -fz, the locator gone", "zip -q -r -fz {} .",
         [](std::string& a) { SetLong(a, Signature(a, zip::Zip64LocatorSignature), 0); }, DamagedExit, damaged},
        {"zip -fz, a Zip64 end record of another size", "zip -q -r -fz {} .",
         Zip64End(zip::zip64end::RecordSize, zip::Zip64EndSize - 11), DamagedExit, damaged},
        {"zip -fz, the locator naming another place", "zip -q -r -fz {} .",
         [](std::string& a) {
             size_t locator = Signature(a, zip::Zip64LocatorSignature) + zip::locator::EndOffset;
             SetLong(a, locator, zip::Long(reinterpret_cast<const uint8_t*>(a.data() + locator)) - 1);
         },
         DamagedExit, damaged},
        {"zip -fz, a Zip64 field shorter than the values it stands for", "zip -q -r -fz {} .",
         [](std::string& a) { SetLong(a, CentralOf(a, "DATA/LEVELS.DAT") + zip::central::PackedSize, zip::Zip64Long); },
         DamagedExit, damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(this->c.path());
        fs::create_directory(this->c.path());
        std::string archive = Made(c.command);
        if (c.patch) c.patch(archive);
        EXPECT_EQ(Extract(Prefix + archive), c.exit) << sim::Output();
        EXPECT_NE(sim::Output().find(c.message), std::string::npos) << sim::Output();
        std::map<std::string, std::string> arrived = Arrived(), whole = Whole();
        if (c.exit == Done) {
            EXPECT_TRUE(arrived == whole);
        }
        for (const auto& [name, bytes] : arrived) EXPECT_TRUE(whole.count(name) && whole[name] == bytes) << name << " arrived, not as it was";
    }
}

}  // namespace
