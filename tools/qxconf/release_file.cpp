// release_file.cpp: reads a release file (TOML) into the request of the disks it describes, each
// input remembering its line, so that every refusal can name the file and the line.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <toml++/toml.h>

#include "tools/qxconf/release.h"

namespace {

namespace fs = std::filesystem;

// Collects what is wrong in the file, every problem at once, in the order of the lines.
struct Reader {
    std::string file;
    fs::path folder;
    std::vector<std::pair<uint32_t, std::string>> problems;

    std::string At(const toml::source_region& where) const { return file + ":" + std::to_string(where.begin.line) + ": "; }
    void Problem(const toml::source_region& where, const std::string& what) { problems.emplace_back(where.begin.line, At(where) + what); }
    void Problem(const toml::node& node, const std::string& what) { Problem(node.source(), what); }

    bool Text(const toml::node& node, const std::string& key, std::string& into) {
        if (!node.is_string()) {
            Problem(node, key + " takes a string in quotes");
            return false;
        }
        into = node.as_string()->get();
        return true;
    }
    void Path(const toml::node& node, const std::string& key, std::string& into) {
        if (Text(node, key, into) && fs::path(into).is_relative()) into = (folder / into).lexically_normal().string();
    }
};

// A field's value as the tool's NAME=VALUE takes it: strings as they are, numbers in decimal,
// true and false as Y and N.
bool FieldValue(Reader& reader, const toml::node& node, const std::string& key, std::string& value) {
    if (node.is_integer()) value = std::to_string(node.as_integer()->get());
    else if (node.is_boolean()) value = node.as_boolean()->get() ? "Y" : "N";
    else if (node.is_string()) value = node.as_string()->get();
    else {
        reader.Problem(node, key + " takes a string, a whole number or true/false");
        return false;
    }
    return true;
}

void ReadValues(Reader& reader, const toml::table& values, DisksRequest& r) {
    for (const auto& [key, node] : values) {
        Field field;
        std::string value;
        if (!FieldNamed(std::string(key.str()), field)) reader.Problem(node, "no field is named \"" + std::string(key.str()) + "\"");
        else if (FieldValue(reader, node, FieldNames[field], value)) {
            r.changes.emplace_back(field, value);
            r.origins[FieldNames[field]] = reader.At(node.source());
            r.lines[FieldNames[field]] = node.source().begin.line;
        }
    }
}

void ReadDisks(Reader& reader, const toml::table& disks, DisksRequest& r) {
    for (const auto& [key, node] : disks) {
        std::string name(key.str());
        r.origins[name] = reader.At(node.source());
        r.lines[name] = node.source().begin.line;
        if (name == "size") reader.Text(node, name, r.size);
        else if (name == "label") reader.Text(node, name, r.label);
        else if (name == "cluster") {
            if (node.is_integer() && node.as_integer()->get() > 0 && node.as_integer()->get() <= 65536) r.clusterBytes = uint32_t(node.as_integer()->get());
            else reader.Problem(node, "cluster takes the target drive's cluster size in bytes, a whole number");
        } else if (name == "product") {
            reader.Path(node, name, r.product);
            r.mode = DiskMode::Copy;
        } else if (name == "archive") {
            reader.Text(node, name, r.archiveName);
            r.archiveName = Upper(r.archiveName);
            if (r.mode != DiskMode::Pack) r.mode = DiskMode::Archive;
        } else if (name == "pack") {
            reader.Path(node, name, r.pack);
            r.mode = DiskMode::Pack;
        } else if (name == "exclude") {
            const toml::array* patterns = node.as_array();
            if (!patterns) reader.Problem(node, "exclude takes a list of patterns, such as [\"*.BAK\", \"DOCS/DRAFT*\"]");
            for (size_t i = 0; patterns && i < patterns->size(); ++i)
                if (reader.Text(*patterns->get(i), "each of exclude", r.exclude.emplace_back()) && r.exclude.back().empty())
                    reader.Problem(*patterns->get(i), "an empty pattern in exclude leaves nothing out");
        } else if (name == "programs") {
            const toml::array* programs = node.as_array();
            if (!programs) reader.Problem(node, "programs takes a list of archive programs, one for each disk");
            for (size_t i = 0; programs && i < programs->size(); ++i) {
                r.archives.emplace_back();
                reader.Path(*programs->get(i), "each of programs", r.archives.back());
            }
        } else reader.Problem(node, "no key \"" + name + "\" in [disks]; size, label, cluster, product, archive, programs, pack or exclude");
    }
    bool copy = disks.contains("product"), archive = disks.contains("archive"), pack = disks.contains("pack");
    if (copy && archive) reader.Problem(*disks.get("archive"), "product (copy mode) and archive (archive mode) exclude each other");
    if (copy && pack) reader.Problem(*disks.get("pack"), "product (copy mode) and pack (pack mode) exclude each other");
    if (!copy && !archive && !pack) reader.Problem(disks, "[disks] needs product (copy mode), archive with programs (archive mode) or pack (pack mode)");
    if (disks.contains("programs") && !archive) reader.Problem(*disks.get("programs"), "programs belongs to the archive mode: give archive too");
    if (disks.contains("exclude") && !copy && !pack) reader.Problem(*disks.get("exclude"), "exclude leaves files out of product or pack; the archive mode takes its programs one by one");
    if (disks.contains("programs") && pack) reader.Problem(*disks.get("programs"), "programs belongs to the archive mode: the pack mode makes its own");
    if (!disks.contains("size")) reader.Problem(disks, "[disks] needs size: 360K, 720K, 1.2M or 1.44M");
}

void ReadWeb(Reader& reader, const toml::table& web, ReleaseRequest& release) {
    for (const auto& [key, node] : web) {
        std::string name(key.str());
        release.disks.origins["web." + name] = reader.At(node.source());
        if (name == "out") reader.Path(node, name, release.web.out);
        else if (name == "name") reader.Text(node, name, release.web.name);
        else reader.Problem(node, "no key \"" + name + "\" in [web]; out or name");
    }
}

// A DOS path in double quotes reads its backslashes as escapes: the hint at the end of the
// refusal of such a line shows the string in single quotes, where TOML takes them as they are.
std::string BackslashHint(const std::string& file, uint32_t line) {
    std::ifstream in(file);
    std::string text;
    for (uint32_t n = 0; n < line && std::getline(in, text); ++n) {}
    size_t open = text.find('"'), close = text.rfind('"');
    if (open == close || text.find('\\', open) > close) return "";
    return "; a DOS path takes single quotes, which read backslashes as they are: '" + text.substr(open + 1, close - open - 1) + "'";
}

}  // namespace

ReleaseRequest ReadRelease(const std::string& file) {
    if (fs::is_directory(file)) throw Refusal(file + ": a folder; give the release file itself (such as " + file + "/qx.toml)");
    Reader reader{file, fs::path(file).parent_path(), {}};
    toml::table top;
    try {
        top = toml::parse_file(file);
    } catch (const toml::parse_error& e) {
        uint32_t line = e.source().begin.line;
        std::string message = std::string(e.description()) + (line ? BackslashHint(file, line) : "");
        throw Refusal(file + (line ? ":" + std::to_string(line) : "") + ": " + message, {{file, line, message}});
    }
    ReleaseRequest release;
    release.file = file;
    DisksRequest& r = release.disks;
    for (const auto& [key, node] : top) {
        std::string name(key.str());
        r.origins[name] = reader.At(node.source());
        r.lines[name] = node.source().begin.line;
        if (name == "program") reader.Path(node, name, r.program);
        else if (name == "out") reader.Path(node, name, r.out);
        else if (name == "disks" && node.is_table()) ReadDisks(reader, *node.as_table(), r);
        else if (name == "values" && node.is_table()) ReadValues(reader, *node.as_table(), r);
        else if (name == "web" && node.is_table()) ReadWeb(reader, *node.as_table(), release);
        else reader.Problem(node, "no key \"" + name + "\" at the top; program, out, [disks], [values] or [web]");
    }
    if (!top.contains("disks")) reader.problems.emplace_back(0, file + ": no [disks] table");
    for (const auto& [line, text] : reader.problems) release.problems.push_back({line, text});
    return release;
}
