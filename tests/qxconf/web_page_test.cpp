// web_page_test.cpp: index.html of qxconf web: the page's files, which the build embeds, stand in it
// whole, the script's blanks filled in; the product's name stands as written, markup and all.
#include <filesystem>

#include "qxconf_run.h"

namespace {

using namespace qxconf_run;
namespace fs = std::filesystem;

const std::string PageFiles = SOURCE_DIR "/tools/qxconf/shipped/page/";

// The pieces of `text` between its blanks (@KEY@), which a filled-in copy holds as they are.
std::vector<std::string> PiecesBetweenBlanks(const std::string& text, const std::vector<std::string>& blanks) {
    std::vector<std::string> pieces = {text};
    for (const std::string& blank : blanks) {
        std::vector<std::string> split;
        for (const std::string& piece : pieces) {
            size_t at = 0;
            for (size_t found; (found = piece.find(blank, at)) != std::string::npos; at = found + blank.size()) split.push_back(piece.substr(at, found - at));
            split.push_back(piece.substr(at));
        }
        pieces = split;
    }
    return pieces;
}

TEST_F(ReleaseFileTest, TheWebPageHoldsItsFilesAndTheNameAsWritten) {
    const std::string table = "[web]\nout = \"page\"\nname = ";
    ASSERT_EQ(Build(Every("out") + table + "'QX'\n").status, 0);
    size_t disks = 0;
    for (const std::string& name : release.List("out")) disks += name.rfind("DISK", 0) == 0 && name.find(".IMG") != std::string::npos;
    ASSERT_GT(disks, 1u);

    // Names with the characters of markup, and with the page's own blanks, which stay as written.
    const struct {
        const char* name;   // in a TOML literal string
        std::string shown;
    } cases[] = {
        {"QX <Demo> & \"Co\"", "QX &lt;Demo&gt; &amp; &quot;Co&quot;"},
        {"@DISKS@ @SCRIPT@ @KEPT_CONF@", "@DISKS@ @SCRIPT@ @KEPT_CONF@"},
        {"QX @ Home @NAME@", "QX @ Home @NAME@"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        release.Write("qx.toml", Every("out") + table + "'" + c.name + "'\n");
        Result web = Qxconf(scratch, {"web", "--force", release.path() + "/qx.toml"});
        ASSERT_EQ(web.status, 0) << web.err;
        std::string page = release.Read("page/index.html");
        EXPECT_NE(page.find("<title>" + c.shown + "</title>"), std::string::npos);
        EXPECT_NE(page.find("<h1>" + c.shown + "</h1>"), std::string::npos);
        EXPECT_EQ(page.find("@STYLE@"), std::string::npos);
        EXPECT_EQ(page.find("@SCREEN@"), std::string::npos);
    }

    // Each file whole in the page of a plain name, the script's pieces around its blanks, and no
    // blank left unfilled.
    release.Write("qx.toml", Every("out") + table + "'QX'\n");
    ASSERT_EQ(Qxconf(scratch, {"web", "--force", release.path() + "/qx.toml"}).status, 0);
    std::string page = release.Read("page/index.html");
    EXPECT_EQ(page.compare(0, 4, "<!--"), 0);
    EXPECT_NE(page.find("\n<!DOCTYPE html>\n"), std::string::npos);
    for (const char* file : {"page.css", "web_screen.js"}) {
        std::string text = harness::ReadFile(PageFiles + file);
        ASSERT_GT(text.size(), 100u) << file;
        EXPECT_NE(page.find(text), std::string::npos) << file;
    }
    std::vector<std::string> pieces = PiecesBetweenBlanks(harness::ReadFile(PageFiles + "page.js"), {"@DISKS@", "@KEPT_CONF@"});
    ASSERT_EQ(pieces.size(), 3u);
    size_t at = 0;
    for (const std::string& piece : pieces) {
        size_t found = page.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece.substr(0, 80);
        at = found + piece.size();
    }
    EXPECT_NE(page.find("const DISKS = " + std::to_string(disks) + ";\n"), std::string::npos);
    // The settings of a kept C: are the page's DOSBox-X settings, as a JavaScript string.
    std::string settings = harness::ReadFile(SOURCE_DIR "/tools/dosbox/dosbox-x.conf");
    EXPECT_NE(page.find("const KEPT_CONF = \"" + settings.substr(0, settings.find('\n')) + "\\n"), std::string::npos);
    for (const char* blank : {"@NAME@", "@STYLE@", "@SCREEN@", "@SCRIPT@", "@DISKS@", "@KEPT_CONF@"}) EXPECT_EQ(page.find(blank), std::string::npos) << blank;
}

}  // namespace
