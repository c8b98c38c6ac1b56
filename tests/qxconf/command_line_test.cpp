// command_line_test.cpp: the help texts, the version and the forms of options on the command line.
#include <regex>

#include "qxconf_run.h"

namespace {

using namespace qxconf_run;

TEST_F(QxconfTest, EveryCommandHasHelpNamingItsOptions) {
    struct Case {
        const char* command;
        std::vector<std::string> names;
    } cases[] = {
        {"show", {"INSTALL.COM", "--json"}},
        {"check", {"INSTALL.COM", "--json"}},
        {"set", {"INSTALL.COM", "NAME=VALUE", "--json"}},
        {"disks", {"INSTALL.COM", "NAME=VALUE", "--size", "--out", "--label", "--force", "--cluster", "--product", "--archive", "--program", "--exclude", "--json"}},
        {"build", {"RELEASE-FILE", "--program", "--out", "--force", "--json"}},
        {"try", {"OUTPUT", "--headless", "--drive-c", "--helpers", "--limit", "--png", "--png-entry", "--dosbox", "--json"}},
    };
    Result tool = Qxconf(scratch, {"--help"});
    EXPECT_EQ(tool.status, 0);
    EXPECT_TRUE(Qxconf(scratch, {"help"}).out == tool.out);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_NE(tool.out.find(std::string("\n  ") + c.command + " "), std::string::npos) << tool.out;
        Result help = Qxconf(scratch, {"help", c.command});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(Qxconf(scratch, {c.command, "--help"}).out == help.out);
        EXPECT_NE(help.out.find(std::string("Usage: qxconf ") + c.command), std::string::npos) << help.out;
        for (const std::string& name : c.names) EXPECT_NE(help.out.find(name), std::string::npos) << name << "\n" << help.out;
    }
    // show --help is the help, not a file of that name.
    EXPECT_EQ(Qxconf(scratch, {"show", "--help"}).err, "");
    Result unknown = Qxconf(scratch, {"shine", file});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "qxconf: no command \"shine\"\nSee 'qxconf help'.\n");
    for (const std::vector<std::string>& mistyped : {std::vector<std::string>{"biuld", "qx.toml"}, {"help", "biuld"}}) {
        Result r = Qxconf(scratch, mistyped);
        EXPECT_EQ(r.status, 2) << mistyped[0];
        EXPECT_EQ(r.err, "qxconf: no command \"biuld\"; did you mean build?\nSee 'qxconf help'.\n");
    }
    EXPECT_EQ(Qxconf(scratch, {"chek", file}).err, "qxconf: no command \"chek\"; did you mean check?\nSee 'qxconf help'.\n");
    Result folder = Qxconf(scratch, {"build", work.path()});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "qxconf: " + work.path() + ": a folder; give the release file itself (such as " + work.path() + "/qx.toml)\n");
}

// The version names a commit of the source tree, or "unknown" where the tree is no git checkout.
TEST_F(QxconfTest, VersionNamesTheCommit) {
    Result version = Qxconf(scratch, {"--version"});
    EXPECT_EQ(version.status, 0);
    std::smatch named;
    ASSERT_TRUE(std::regex_match(version.out, named, std::regex("qxconf [0-9.]+ \\(commit (.+)\\)\n"))) << version.out;
    std::string commit = std::regex_replace(named[1].str(), std::regex("^.*-g|-dirty$"), "");
    EXPECT_EQ(Shell("git -C " SOURCE_DIR " cat-file -t " + commit + "^{commit} 2>&1"), "commit\n") << named[1];
    std::string commitSource = work.path() + "/commit.cpp";
    Shell("cmake -DSOURCE=" + scratch.path() + " -DOUTPUT=" + commitSource + " -DNAME=Commit -P " SOURCE_DIR "/tools/commit.cmake");
    EXPECT_NE(work.Read("commit.cpp").find("Commit[] = \"unknown\";"), std::string::npos) << work.Read("commit.cpp");
}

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

}  // namespace
