// archive_space_test.cpp: SpaceNeeded of the archive mode read from ZIPs behind a program as other
// tools write them (the longest comments, Zip64, bsdtar's padding), and the program files whose
// records the extractor would not take refused, a program smaller than the Zip64 records among them.
#include <filesystem>

#include "qxconf_run.h"

namespace {

using namespace qxconf_run;

TEST_F(QxconfTest, TheArchiveModeReadsTheZipsOtherToolsWriteAsTheExtractorDoes) {
    harness::Folder product, parts;
    product.Write("README.TXT", "read me\r\n");
    product.Write("DOCS/MANUAL.TXT", Part('m', 100000));
    // In 32 KB clusters: the target directory, DOCS, README.TXT one each, MANUAL.TXT four, and the
    // aside folder an earlier file waits in while it is replaced one.
    const std::string known = "262144";
    const std::string unknown =
        ":6: the archives hold no ZIP that qxconf can read, so the space they unpack to is unknown: give it as SpaceNeeded in [values] of the release file (SpaceNeeded=BYTES for disks)";
    // Gives the ZIP $1 a comment of $2 bytes (zip -z cuts a long one).
    const std::string comment = "python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], \"a\"); z.comment = b\"c\" * int(sys.argv[2]); z.close()'";
    const struct {
        const char* name;
        std::string command;   // writes the ZIP to {} in the product's folder
        std::string program;   // the program file itself, where no command makes one
        std::string refusal;   // empty when SpaceNeeded is known
    } cases[] = {
        {"zip", "zip -qr {} .", "", ""},
        // The end record 65,536 and 65,557 bytes from the end of the file.
        {"a comment of 65,514 bytes", "zip -qr {} . && " + comment + " {} 65514", "", ""},
        {"a comment of 65,535 bytes", "zip -qr {} . && " + comment + " {} 65535", "", ""},
        {"zip -fz, sizes in Zip64 fields", "zip -qr -fz {} .", "", ""},
        {"bsdtar, Zip64 records", "bsdtar --format zip --options zip:zip64 -cf {} .", "", ""},
        {"bsdtar padded to its blocks", "bsdtar --format zip -cf - . > {}", "", ""},
        {"a Zip64 directory offset beyond 4 GB", "zip -qr -fz {} . && python3 -c 'import sys; b = bytearray(open(sys.argv[1], \"rb\").read()); "
                                                 "b[b.rfind(b\"PK\\6\\6\") + 52] = 1; open(sys.argv[1], \"wb\").write(b)' {}",
         "", unknown},
        {"the last part of zip -s", "zip -qr -0 -s 64k {} .", "", unknown},
        // An end record at the start of the file, its directory's offset FFFFFFFFh: it stands for
        // Zip64 records, which would lie before the file's first byte.
        {"a program smaller than the Zip64 records", "", "MZ" + std::string("PK\5\6", 4) + std::string(12, '\0') + "\xFF\xFF\xFF\xFF" + std::string(2, '\0'), unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string zip = parts.path() + "/made.zip", command = c.command;
        for (size_t at; (at = command.find("{}")) != std::string::npos;) command.replace(at, 2, zip);
        std::filesystem::remove(zip);
        if (command.empty())
            parts.Write("one.exe", c.program);
        else
            ASSERT_EQ(Shell("cd " + product.path() + " && " + command + " && cd " + parts.path() + " && printf 'MZ stub' | cat - made.zip > one.exe && echo ok"), "ok\n");
        std::string release = work.path() + "/qx.toml";
        work.Write("qx.toml", "program = \"INSTALL.COM\"\nout = \"out\"\n[disks]\nsize = \"1.44M\"\narchive = \"QX\"\nprograms = [\"" + parts.path() +
                                  "/one.exe\"]\n[values]\n");
        Result build = Qxconf(scratch, {"build", release});
        if (c.refusal.empty()) {
            ASSERT_EQ(build.status, 0) << build.err;
            EXPECT_EQ(FieldsAsLoaded(work.Read("out/INSTALL.COM"))[SpaceNeeded], known);
        } else {
            EXPECT_EQ(build.err, "qxconf: " + release + c.refusal + "\n");
        }
        std::filesystem::remove_all(work.path() + "/out");
    }
}

}  // namespace
