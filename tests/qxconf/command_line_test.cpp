// command_line_test.cpp: the help texts, the version and the forms of options on the command line.
#include <regex>

#include <nlohmann/json.hpp>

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

// Under --json a success says ok; a refusal, a report of problems and a usage error list each
// problem with its file and line (null where it has none).
TEST_F(ReleaseFileTest, JsonGivesTheStatusAndEachProblemWithItsFileAndLine) {
    std::string broken = release.path() + "/broken.toml", unreadable = release.path() + "/unreadable.toml";
    release.Write("broken.toml", "program = \"INSTALL.COM\"\nout = \"out\"\n[disks]\nsize = \"720\"\nproduct = \"product\"\n[values]\nExitInTarget = \"yes\"\n");
    release.Write("unreadable.toml", "program = \"INSTALL.COM\"\nout = \"out\n");
    struct Expected {
        nlohmann::ordered_json file, line;
        std::string message;   // how it begins
    };
    std::vector<Expected> releaseProblems = {{broken, 4, "no disk size 720; "}, {broken, 7, "ExitInTarget \"YES\": is neither Y nor N"}};
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* word;
        std::vector<Expected> problems;
    } cases[] = {
        {{"show", file}, 0, "ok", {}},
        {{"set", file, "ExitInTarget=yes", "ScreenColor=blue"}, 1, "refused",
         {{file, nullptr, "ExitInTarget \"YES\": is neither Y nor N"}, {file, nullptr, "ScreenColor \"BLUE\": A colour is a number"}}},
        {{"check", broken}, 1, "problems", releaseProblems},
        {{"build", broken}, 1, "refused", releaseProblems},
        {{"build", unreadable}, 1, "refused", {{unreadable, 2, ""}}},
        {{"set", file}, 2, "usage", {{nullptr, nullptr, "NAME=VALUE is required"}}},
        {{"shine", file}, 2, "usage", {{nullptr, nullptr, "no command \"shine\""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--json");
        Result r = Qxconf(scratch, arguments);
        EXPECT_EQ(r.status, c.status);
        nlohmann::ordered_json data = nlohmann::ordered_json::parse(r.out, nullptr, false);
        ASSERT_TRUE(data.is_object()) << r.out;
        EXPECT_EQ(data.begin().key(), "status");
        EXPECT_EQ(data["status"], c.word);
        ASSERT_EQ(data["problems"].size(), c.problems.size()) << r.out;
        for (size_t i = 0; i < c.problems.size(); ++i) {
            const nlohmann::ordered_json& problem = data["problems"][i];
            EXPECT_EQ(problem.size(), 3u) << problem;
            EXPECT_EQ(problem["file"], c.problems[i].file);
            EXPECT_EQ(problem["line"], c.problems[i].line);
            EXPECT_EQ(problem["message"].get<std::string>().rfind(c.problems[i].message, 0), 0u) << problem;
        }
    }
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
