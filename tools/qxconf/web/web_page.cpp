// web_page.cpp: index.html of the web folder, filled in from the page's files, which the build embeds.
#include <map>

#include <nlohmann/json.hpp>

#include "tools/qxconf/web/web.h"

// The files of tools/qxconf/shipped/page: the page, its style, its own script and its reader of
// the emulator's text screen.
extern const unsigned char WebPageHtml[], WebPageStyle[], WebPageScript[], WebScreen[];
extern const size_t WebPageHtmlSize, WebPageStyleSize, WebPageScriptSize, WebScreenSize;

namespace {

std::string Text(const unsigned char* bytes, size_t size) { return std::string(reinterpret_cast<const char*>(bytes), size); }

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// The text with each @KEY@ of `fills` replaced by its text, in one pass: what goes in is not read
// again, so that a product named "@DISKS@" keeps its name. An @ of no key stays as it is.
std::string Filled(const std::string& text, const std::map<std::string, std::string>& fills) {
    std::string out;
    size_t at = 0;
    for (size_t from = text.find('@'); from != std::string::npos; from = text.find('@', at)) {
        size_t to = text.find('@', from + 1);
        auto fill = to == std::string::npos ? fills.end() : fills.find(text.substr(from + 1, to - from - 1));
        if (fill == fills.end()) {
            out += text.substr(at, from + 1 - at);
            at = from + 1;
        } else {
            out += text.substr(at, from - at) + fill->second;
            at = to + 1;
        }
    }
    return out + text.substr(at);
}

}  // namespace

std::string WebPage(const std::string& name, size_t disks, const std::string& kept_conf) {
    std::string script = Filled(Text(WebPageScript, WebPageScriptSize),
                                {{"DISKS", std::to_string(disks)}, {"KEPT_CONF", nlohmann::json(kept_conf).dump()}});
    return Filled(Text(WebPageHtml, WebPageHtmlSize), {{"NAME", Escaped(name)},
                                                       {"STYLE", Text(WebPageStyle, WebPageStyleSize)},
                                                       {"SCREEN", Text(WebScreen, WebScreenSize)},
                                                       {"SCRIPT", script}});
}
