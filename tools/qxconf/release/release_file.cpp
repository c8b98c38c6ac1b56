// release_file.cpp: reads a release file (TOML) into the request of the disks it describes, each
// input remembering its line, so that every refusal can name the file and the line.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <toml++/toml.h>

#include "tools/qxconf/release/release.h"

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

// A DOS path in double quotes reads its backslashes as escapes: the hint at the end of the
// refusal of such a line (TOML's of an unknown escape, or a value's of the control byte a known
// one made) shows the string in single quotes, where TOML takes them as they are.
std::string BackslashHint(const std::string& file, uint32_t line) {
    std::ifstream in(file);
    std::string text;
    for (uint32_t n = 0; n < line && std::getline(in, text); ++n) {}
    size_t open = text.find('"'), close = text.rfind('"');
    if (open == close || text.find('\\', open) > close) return "";
    return "; a DOS path takes single quotes, which read backslashes as they are: '" + text.substr(open + 1, close - open - 1) + "'";
}

bool HoldsControlByte(const std::string& value) {
    return std::any_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

void ReadValues(Reader& reader, const toml::table& values, ReleaseRequest& release) {
    DisksRequest& r = release.disks;
    for (const auto& [key, node] : values) {
        Field field;
        std::string value;
        if (!FieldNamed(std::string(key.str()), field)) reader.Problem(node, "no field is named \"" + std::string(key.str()) + "\"");
        else if (FieldValue(reader, node, FieldNames[field], value)) {
            r.changes.emplace_back(field, value);
            r.origins[FieldNames[field]] = reader.At(node.source());
            r.lines[FieldNames[field]] = node.source().begin.line;
            // A control byte in a string is most likely a DOS path's backslash read as an escape.
            if (node.is_string() && HoldsControlByte(value)) release.hints[field] = BackslashHint(reader.file, node.source().begin.line);
        }
    }
}

void ReadKeys(Reader& reader, const toml::table& table, const std::string& name, ReleaseRequest& release);

// The cross rules of [disks]: one mode, and the keys that belong to it.
void CheckModes(Reader& reader, const toml::table& disks) {
    bool copy = disks.contains("product"), archive = disks.contains("archive"), pack = disks.contains("pack");
    if (copy && archive) reader.Problem(*disks.get("archive"), "product (copy mode) and archive (archive mode) exclude each other");
    if (copy && pack) reader.Problem(*disks.get("pack"), "product (copy mode) and pack (pack mode) exclude each other");
    if (!copy && !archive && !pack) reader.Problem(disks, "[disks] needs product (copy mode), archive with programs (archive mode) or pack (pack mode)");
    if (disks.contains("programs") && !archive) reader.Problem(*disks.get("programs"), "programs belongs to the archive mode: give archive too");
    if (archive && !pack && !disks.contains("programs")) reader.Problem(*disks.get("archive"), "archive without pack is the archive mode: give programs too, one archive program for each disk");
    if (disks.contains("exclude") && !copy && !pack) reader.Problem(*disks.get("exclude"), "exclude leaves files out of product or pack; the archive mode takes its programs one by one");
    if (disks.contains("programs") && pack) reader.Problem(*disks.get("programs"), "programs belongs to the archive mode: the pack mode makes its own");
    if (!disks.contains("size")) reader.Problem(disks, "[disks] needs size: 360K, 720K, 1.2M or 1.44M");
}

// A table's key read into the request.
using KeyReader = void (*)(Reader& reader, const toml::node& node, ReleaseRequest& release);

// Every key of a release file by its table ("" the top), what it takes and what holds when it is
// not given: the reader's table and the help's alike.
struct Key {
    const char* table;
    const char* name;
    bool isTable;
    const char* takes;
    const char* byDefault;
    KeyReader read;
};

const Key Keys[] = {
    {"", "program", false, "the built INSTALL.COM, a path", "qxconf's own: share/qxconf/INSTALL.COM of an installed qxconf, the build's of one run from the build",
     [](Reader& reader, const toml::node& node, ReleaseRequest& release) { reader.Path(node, "program", release.disks.program); }},
    {"", "out", false, "the output folder of the images, a path", "none: give it here or as build's --out",
     [](Reader& reader, const toml::node& node, ReleaseRequest& release) { reader.Path(node, "out", release.disks.out); }},
    {"", "disks", true, "the disks and how the product comes onto them", "none: every release has it",
     [](Reader& reader, const toml::node& node, ReleaseRequest& release) {
         if (!node.is_table()) return reader.Problem(node, "disks is a table: [disks]");
         ReadKeys(reader, *node.as_table(), "disks", release);
         CheckModes(reader, *node.as_table());
     }},
    {"", "values", true, "INSTALL.COM's values, NAME = VALUE each as set takes them: a string, a whole number, or true and false for Y and N",
     "the program's own; DiskCount and ArchiveName follow from [disks], SpaceNeeded from the product where the mode can count it",
     [](Reader& reader, const toml::node& node, ReleaseRequest& release) {
         if (!node.is_table()) return reader.Problem(node, "values is a table: [values]");
         ReadValues(reader, *node.as_table(), release);
     }},
    {"", "web", true, "the web page that qxconf web makes", "none: build does not read it",
     [](Reader& reader, const toml::node& node, ReleaseRequest& release) {
         if (!node.is_table()) return reader.Problem(node, "web is a table: [web]");
         ReadKeys(reader, *node.as_table(), "web", release);
     }},
    {"disks", "size", false, "the disk size: 360K, 720K, 1.2M or 1.44M", "none: every release has it",
     [](Reader& reader, const toml::node& node, ReleaseRequest& release) { reader.Text(node, "size", release.disks.size); }},
    {"disks", "label", false, "the volume label that each disk's number follows", "DISK",
     [](Reader& reader, const toml::node& node, ReleaseRequest& release) { reader.Text(node, "label", release.disks.label); }},
    {"disks", "cluster", false, "the target drive's cluster size in bytes, in which SpaceNeeded is counted", "32768",
     [](Reader& reader, const toml::node& node, ReleaseRequest& release) {
         if (node.is_integer() && node.as_integer()->get() > 0 && node.as_integer()->get() <= 65536) release.disks.clusterBytes = uint32_t(node.as_integer()->get());
         else reader.Problem(node, "cluster takes the target drive's cluster size in bytes, a whole number");
     }},
    {"disks", "product", false, "copy mode: the folder whose files go onto the disks, a path", "none: one mode is given",
     [](Reader& reader, const toml::node& node, ReleaseRequest& release) {
         reader.Path(node, "product", release.disks.product);
         release.disks.mode = DiskMode::Copy;
     }},
    {"disks", "archive", false, "archive and pack mode: the name the disk number follows (QX runs QX1.EXE, QX2.EXE, ...)", "QXPACKS in the pack mode",
     [](Reader& reader, const toml::node& node, ReleaseRequest& release) {
         DisksRequest& r = release.disks;
         reader.Text(node, "archive", r.archiveName);
         r.archiveName = Upper(r.archiveName);
         if (r.mode != DiskMode::Pack) r.mode = DiskMode::Archive;
     }},
    {"disks", "programs", false, "archive mode: a list of the archive programs, one path for each disk", "none: one mode is given",
     [](Reader& reader, const toml::node& node, ReleaseRequest& release) {
         const toml::array* programs = node.as_array();
         if (!programs || programs->empty()) reader.Problem(node, "programs takes a list of archive programs, one for each disk");
         for (size_t i = 0; programs && i < programs->size(); ++i) reader.Path(*programs->get(i), "each of programs", release.disks.archives.emplace_back());
     }},
    {"disks", "pack", false, "pack mode: the folder packed, subfolders and all, into qxconf's own archives, a path", "none: one mode is given",
     [](Reader& reader, const toml::node& node, ReleaseRequest& release) {
         reader.Path(node, "pack", release.disks.pack);
         release.disks.mode = DiskMode::Pack;
     }},
    {"disks", "exclude", false, "copy and pack mode: a list of fnmatch(3) patterns of paths below the folder left out", "none; .git* is always left out",
     [](Reader& reader, const toml::node& node, ReleaseRequest& release) {
         std::vector<std::string>& exclude = release.disks.exclude;
         const toml::array* patterns = node.as_array();
         if (!patterns) reader.Problem(node, "exclude takes a list of patterns, such as [\"*.BAK\", \"DOCS/DRAFT*\"]");
         for (size_t i = 0; patterns && i < patterns->size(); ++i)
             if (reader.Text(*patterns->get(i), "each of exclude", exclude.emplace_back()) && exclude.back().empty())
                 reader.Problem(*patterns->get(i), "an empty pattern in exclude leaves nothing out");
     }},
    {"web", "out", false, "the web page's folder, a path", "none: give it here or as web's --out",
     [](Reader& reader, const toml::node& node, ReleaseRequest& release) { reader.Path(node, "out", release.web.out); }},
    {"web", "name", false, "the product's name, the page's title", "none: the page has it",
     [](Reader& reader, const toml::node& node, ReleaseRequest& release) { reader.Text(node, "name", release.web.name); }},
};

// The keys of a table as a refusal lists them: "program, out, [disks], [values] or [web]".
std::string KeysOf(const std::string& table) {
    std::vector<std::string> names;
    for (const Key& k : Keys)
        if (table == k.table) names.push_back(k.isTable ? "[" + std::string(k.name) + "]" : k.name);
    std::string all;
    for (size_t i = 0; i < names.size(); ++i) all += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return all;
}

// The keys of `table` (named `name`, "" the top), each remembering its line; a key of [web] by
// its table's name, since [web] has an out of its own.
void ReadKeys(Reader& reader, const toml::table& table, const std::string& name, ReleaseRequest& release) {
    for (const auto& [key, node] : table) {
        std::string keyName(key.str()), input = name == "web" ? "web." + keyName : keyName;
        release.disks.origins[input] = reader.At(node.source());
        release.disks.lines[input] = node.source().begin.line;
        const Key* known = std::find_if(std::begin(Keys), std::end(Keys), [&](const Key& k) { return name == k.table && keyName == k.name; });
        if (known != std::end(Keys)) known->read(reader, node, release);
        else reader.Problem(node, "no key \"" + keyName + "\" " + (name.empty() ? "at the top" : "in [" + name + "]") + "; " + KeysOf(name));
    }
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
    release.disks.program = Shipped("INSTALL.COM", QXCONF_PROGRAM);
    ReadKeys(reader, top, "", release);
    if (!top.contains("disks")) reader.problems.emplace_back(0, file + ": no [disks] table");
    for (const auto& [line, text] : reader.problems) release.problems.push_back({line, text});
    return release;
}

std::string ReleaseKeysHelp() {
    auto row = [](const std::string& name, const Key& k) {
        return name + std::string(name.size() < 20 ? 20 - name.size() : 1, ' ') + k.takes + "\n" + std::string(20, ' ') + "default: " + k.byDefault + "\n";
    };
    std::string help = "The keys of a release file (TOML), by table; relative paths start from the file's folder.\n\n";
    for (const Key& top : Keys) {
        if (*top.table) continue;
        if (!top.isTable) {
            help += row(top.name, top);
            continue;
        }
        help += row("[" + std::string(top.name) + "]", top);
        for (const Key& k : Keys)
            if (top.name == std::string(k.table)) help += row("  " + std::string(k.name), k);
        if (std::string(top.name) == "values") {
            std::string names;
            for (const char* field : FieldNames) names += (names.empty() ? "" : ", ") + std::string(field);
            help += "  NAME              one of " + names + "\n";
        }
    }
    return help;
}
