// progress_test.cpp: a build tells its progress on a terminal (a pseudo-terminal of script(1)) and
// nothing on standard error elsewhere.
#include "qxconf_run.h"

namespace {

using namespace qxconf_run;

TEST_F(ReleaseFileTest, TellsProgressOnATerminalOnly) {
    std::string text = Every(release.path() + "/tty");
    const std::string copy = "product = \"product\"\n";
    text.replace(text.find(copy), copy.size(), "pack = \"product\"\n");
    release.Write("qx.toml", text);
    std::string shown = Shell("script -qec '" QXCONF_PATH " build " + release.path() + "/qx.toml' /dev/null");
    for (const char* line : {"\r\033[Kpacking disk 1 [", "]  66% PART3.DAT", "\r\033[Kdisk 1 packed (", "/tty/DISK1.IMG written: 2 files (",
                             "1 disk packed and written in "})
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    Result piped = Qxconf(scratch, {"build", release.path() + "/qx.toml", "--out", release.path() + "/piped"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(Shell("script -qec '" QXCONF_PATH " build " + release.path() + "/qx.toml --json --out " + release.path() + "/json 2>&1 >/dev/null' /dev/null"), "");
}

}  // namespace
