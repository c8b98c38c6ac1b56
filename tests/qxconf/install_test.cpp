// install_test.cpp: cmake --install puts qxconf, stripped, and only what it runs with into a
// prefix, where the installed tool takes them rather than the build's and names none of the
// project's scripts.
#include <filesystem>

#include "qxconf_run.h"

namespace {

using namespace qxconf_run;
namespace fs = std::filesystem;

TEST_F(ReleaseFileTest, TheInstalledToolRunsWithWhatItsPrefixCarries) {
    std::string prefix = work.path() + "/prefix", share = prefix + "/share/qxconf", tool = prefix + "/bin/qxconf";
    ASSERT_EQ(Shell("cmake --install " BINARY_DIR " --prefix " + prefix + " >/dev/null 2>&1; echo $?"), "0\n");
    std::vector<std::string> tree;
    for (const auto& [path, contents] : harness::Contents(prefix))
        if (contents != "/") tree.push_back(path);
    const std::vector<std::string> carried = {
        "bin/qxconf", "share/qxconf/INSTALL.COM", "share/qxconf/QXUNZIP.EXE", "share/qxconf/helpers/DUMP.COM",
        "share/qxconf/helpers/KEYFEED.COM", "share/qxconf/js-dos/dist/emulators/emulators.js",
        "share/qxconf/js-dos/dist/emulators/wdosbox-x.js", "share/qxconf/js-dos/dist/emulators/wdosbox-x.wasm",
        "share/qxconf/js-dos/dist/emulators/wlibzip.js", "share/qxconf/js-dos/dist/emulators/wlibzip.wasm",
        "share/qxconf/js-dos/package.json"};
    EXPECT_EQ(tree, carried);
    EXPECT_EQ(Shell("readelf -S --wide " + tool + " | grep -c -E '[.](symtab|debug_)'"), "0\n") << "not stripped";
    EXPECT_TRUE(harness::ReadFile(share + "/INSTALL.COM") == program);
    EXPECT_TRUE(harness::ReadFile(share + "/QXUNZIP.EXE") == harness::ReadFile(QXUNZIP_PATH));

    // A release file that names no program is built with the installed INSTALL.COM.
    std::string text = Every("out") + "[web]\nout = \"page\"\nname = \"QX\"\n";
    release.Write("qx.toml", text.erase(text.find("program = "), text.find('\n', text.find("program = ")) + 1 - text.find("program = ")));
    std::string toml = release.path() + "/qx.toml";
    ASSERT_EQ(Shell(tool + " build " + toml + " >/dev/null 2>&1; echo $?"), "0\n");
    EXPECT_EQ(FieldsAsLoaded(release.Read("out/INSTALL.COM"))[9], "C:\\GAMES\\QX");
    ASSERT_EQ(Shell(tool + " web " + toml + " >/dev/null 2>&1; echo $?"), "0\n");
    EXPECT_EQ(release.List("page/player"), (std::vector<std::string>{"LICENSE.txt", "PLAYER.txt", "emulators.js", "wdosbox-x.js", "wdosbox-x.wasm",
                                                                     "wlibzip.js", "wlibzip.wasm"}));

    // Without a file it carries, the installed tool names the one it misses, in its own prefix.
    struct Case {
        const char* removed;
        std::string command;
    } cases[] = {
        {"INSTALL.COM", "check " + toml},
        {"helpers/DUMP.COM", "try " + release.path() + "/out --headless"},
        {"js-dos/dist/emulators/wlibzip.wasm", "web --force " + toml},
    };
    for (const Case& c : cases) {
        fs::remove(share + "/" + c.removed);
        std::string said = Shell(tool + " " + c.command + " 2>&1; echo $?");
        EXPECT_NE(said.find(share + "/" + c.removed), std::string::npos) << said;
        EXPECT_EQ(said.find("tools/"), std::string::npos) << said;
        EXPECT_EQ(said.substr(said.size() - 2), "1\n") << said;
    }
}

}  // namespace
