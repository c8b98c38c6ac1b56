// install_test.cpp: cmake --install puts qxconf and what it runs with into a prefix, where the
// installed tool takes them rather than the build's.
#include <filesystem>

#include "qxconf_run.h"

namespace {

using namespace qxconf_run;
namespace fs = std::filesystem;

TEST_F(ReleaseFileTest, TheInstalledToolRunsWithWhatItsPrefixCarries) {
    std::string prefix = work.path() + "/prefix", share = prefix + "/share/qxconf";
    ASSERT_EQ(Shell("cmake --install " BINARY_DIR " --prefix " + prefix + " >/dev/null 2>&1; echo $?"), "0\n");
    EXPECT_TRUE(harness::ReadFile(share + "/INSTALL.COM") == program);
    for (const char* carried : {"helpers/KEYFEED.COM", "helpers/DUMP.COM", "js-dos/package.json", "js-dos/dist/emulators/wdosbox-x.wasm"})
        EXPECT_TRUE(fs::exists(share + "/" + carried)) << carried;
    ASSERT_EQ(Build(Every("out")).status, 0);
    // Without its own helper the installed tool's headless try-out names the one it misses.
    fs::remove(share + "/helpers/DUMP.COM");
    std::string tried = Shell(prefix + "/bin/qxconf try " + release.path() + "/out --headless 2>&1; echo $?");
    EXPECT_NE(tried.find(share + "/helpers/DUMP.COM: No such file or directory"), std::string::npos) << tried;
    EXPECT_EQ(tried.substr(tried.size() - 2), "1\n") << tried;
}

}  // namespace
