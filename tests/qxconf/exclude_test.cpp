// exclude_test.cpp: what a release's exclude patterns and git's own names leave out of the product
// in the copy and the pack mode, what check says of the default, and the patterns refused.
#include <nlohmann/json.hpp>

#include "qxconf_run.h"

namespace {

using namespace qxconf_run;

// The paths the build recorded that the release installs.
std::vector<std::string> Installed(const std::string& marker) {
    // The marker is the JSON text of the .qxconf in an output folder. The paths keep their
    // recorded order, which the cases compare as well. Without "installs" the list is empty, since
    // [] then adds a null and a loop over null runs zero times.
    nlohmann::json recorded = nlohmann::json::parse(marker);
    std::vector<std::string> paths;
    for (const auto& file : recorded["installs"]) paths.push_back(file["path"]);
    return paths;
}

TEST_F(ReleaseFileTest, ExcludeAndGitsNamesLeaveFilesOutOfTheProduct) {
    // OLD.bak is in lower case to show that *.BAK matches without regard to case.
    for (const char* name : {".gitkeep", ".git/HEAD", "OLD.bak", "DRAFT2.TXT", "DOCS/.gitkeep", "DOCS/DRAFT1.TXT", "DOCS/MANUAL.TXT"})
        release.Write(std::string("product/") + name, name);
    const std::string f = release.path() + "/qx.toml";
    const struct {
        const char* mode;
        const char* exclude;
        // What the default alone leaves out. Under the pattern DOCS the whole folder is gone
        // already, so DOCS/.gitkeep is named only in the pack case, where the pattern covers just
        // the drafts in DOCS and DRAFT2.TXT in the root stays.
        std::string leftOut;
        std::vector<std::string> installed;
    } cases[] = {
        {"product", "[\"*.BAK\", \"DOCS\"]", ".git/, .gitkeep",
         {"DRAFT2.TXT", "INSTALL.COM", "PART1.DAT", "PART2.DAT", "PART3.DAT", "README.TXT"}},
        {"pack", "[\"*.BAK\", \"DOCS/DRAFT*\"]", ".git/, .gitkeep, DOCS/.gitkeep",
         {"DOCS/MANUAL.TXT", "DRAFT2.TXT", "PART1.DAT", "PART2.DAT", "PART3.DAT", "README.TXT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        std::string text = Every("out-" + std::string(c.mode));
        const std::string copy = "product = \"product\"\n";
        text.replace(text.find(copy), copy.size(), std::string(c.mode) + " = \"product\"\nexclude = " + c.exclude + "\n");
        release.Write("qx.toml", text);
        Result check = Qxconf(scratch, {"check", f});
        EXPECT_EQ(check.status, 0) << check.out;
        // Only the first line of the report is compared. Output without a newline gives an empty
        // string here and fails.
        EXPECT_EQ(check.out.substr(0, check.out.find('\n') + 1), f + ":9: left out by default (.git*): " + c.leftOut + "\n");
        Result build = Qxconf(scratch, {"build", f});
        ASSERT_EQ(build.status, 0) << build.err;
        EXPECT_EQ(Installed(release.Read("out-" + std::string(c.mode) + "/.qxconf")), c.installed);
    }
}

TEST_F(ReleaseFileTest, ExcludeTakesAListOfPatternsInTheCopyOrThePackMode) {
    const std::string f = release.path() + "/qx.toml";
    const struct {
        const char* disks;
        std::string line;
    } cases[] = {
        {"product = \"product\"\nexclude = \"*.BAK\"\n", f + ":6: exclude takes a list of patterns, such as [\"*.BAK\", \"DOCS/DRAFT*\"]"},
        {"product = \"product\"\nexclude = [\"*.BAK\", 3, \"\"]\n", f + ":6: each of exclude takes a string in quotes\n" + f + ":6: an empty pattern in exclude leaves nothing out"},
        {"archive = \"QX\"\nprograms = [\"INSTALL.COM\"]\nexclude = [\"*.BAK\"]\n[values]\nSpaceNeeded = 100000\n", f + ":7: exclude leaves files out of product or pack; the archive mode takes its programs one by one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disks);
        release.Write("qx.toml", "program = \"INSTALL.COM\"\nout = \"out\"\n[disks]\nsize = \"1.44M\"\n" + std::string(c.disks));
        Result check = Qxconf(scratch, {"check", f});
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.out, c.line + "\n");
    }
}

}  // namespace
