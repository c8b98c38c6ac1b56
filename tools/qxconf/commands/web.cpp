// web.cpp: the web command: a folder any static web server serves as it is: index.html, the
// player's files copied from the npm package js-dos, and one bundle of the release (its images and
// a DOSBox configuration that mounts C: and the first floppy as A: and starts A:INSTALL).
#include <libdeflate.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/qxconf/disks/pack.h"
#include "tools/qxconf/release/release.h"
#include "tools/qxconf/release/release_images.h"
#include "tools/qxconf/support/output_folder.h"
#include "tools/qxconf/web/web.h"

// tools/dosbox/dosbox-x.conf, the machine the page's player runs.
extern const unsigned char DosboxXSettings[];
extern const size_t DosboxXSettingsSize;

namespace {

namespace fs = std::filesystem;

struct WebCommandRequest {
    std::string file;
    std::string out;   // given on the command line, in place of the file's
    std::string player = Shipped("js-dos", QXCONF_PLAYER);
    bool force = false;
};

// What the page loads from the package's emulators folder (tools/CMakeLists.txt names them).
std::vector<std::string> PlayerFiles() {
    std::istringstream names(QXCONF_PLAYER_FILES);
    std::vector<std::string> files;
    for (std::string name; names >> name;) files.push_back("dist/emulators/" + name);
    return files;
}
const char License[] = "/usr/share/common-licenses/GPL-2";

ZipEntry Stored(const std::string& name, const std::string& data) {
    ZipEntry entry;
    entry.name = name;
    entry.data = data;
    entry.size = uint32_t(data.size());
    entry.crc = uint32_t(libdeflate_crc32(0, data.data(), data.size()));
    entry.date = 0x21;   // 1 January 1980: the bundle's dates say nothing
    return entry;
}

// The floppies are mounted read-only: the emulator then leaves them out of the changes the page
// keeps, so every visit runs the release's own images.
std::string DosboxConf(size_t disks, const std::string& start) {
    std::string mount = "imgmount a";
    for (size_t n = 1; n <= disks; ++n) mount += " DISK" + std::to_string(n) + ".IMG";
    return std::string(reinterpret_cast<const char*>(DosboxXSettings), DosboxXSettingsSize) + "[autoexec]\n" + mount + " -t floppy -ro\nmount c c\n" + start;
}

// The installer from A: on a first visit; the prompt on C:, with what it holds, when the browser
// kept the C: of an earlier one.
const char InstallerStart[] = "a:\ninstall\n";
const char KeptStart[] = "c:\ncls\ndir\n";

// The images of the build the release file names, as many as disk 1's INSTALL.COM counts.
std::vector<std::string> BuiltImages(const ReleaseRequest& release) {
    const DisksRequest& r = release.disks;
    if (r.out.empty()) throw Refusal(release.file + ": no out: the web page is made from the images that build writes there");
    std::string first = ImageOf(r.out, 1);
    if (!fs::exists(first)) throw Refusal(r.Where("out") + first + " is missing; 'qxconf build " + release.file + "' writes the images first");
    return ReleaseImages(r.Where("out"), r.out, DisksOf(ReadConfiguration(LoadProgramOrImage(first)).values));
}

// The package's own version, for the line beside the license.
std::string PlayerVersion(const std::string& player) {
    const char* remedy = RunFromBuild() && player == QXCONF_PLAYER ? "; 'bash tools/deps.sh' installs them" : "; --player names the npm package js-dos, installed";
    for (const std::string& file : PlayerFiles())
        if (!fs::exists(player + "/" + file)) throw Refusal(player + "/" + file + ": the player's files are missing" + remedy);
    Json package = Json::parse(ReadWhole(player + "/package.json"), nullptr, false);
    if (!package.is_object() || !package["version"].is_string()) throw Refusal(player + "/package.json: no version");
    return package["version"];
}

Outcome Web(const WebCommandRequest& w) {
    ReleaseRequest release = ReadRelease(w.file);
    RefuseProblems(release.file, release.problems);
    std::string out = w.out.empty() ? release.web.out : w.out;
    if (out.empty()) throw Refusal(w.file + ": no out in [web], nor --out: the folder of the web page");
    if (release.web.name.empty()) throw Refusal(w.file + ": no name in [web]: the product's name, the page's title");
    std::vector<std::string> images = BuiltImages(release);
    std::string version = PlayerVersion(w.player);
    if (!fs::exists(License)) throw Refusal(std::string(License) + ": the GPL-2.0 text the folder carries is missing (Debian's base-files)");

    std::vector<ZipEntry> bundle = {Stored(".jsdos/dosbox.conf", DosboxConf(images.size(), InstallerStart)), Stored("c/", "")};
    for (const std::string& image : images) bundle.push_back(Stored(fs::path(image).filename().string(), ReadWhole(image)));
    WriteOutputFolder(out, w.force, [&](const std::string& folder) {
        std::ofstream(folder + "/index.html", std::ios::binary) << WebPage(release.web.name, images.size(), DosboxConf(images.size(), KeptStart));
        std::ofstream(folder + "/release.jsdos", std::ios::binary) << ZipArchive("", bundle);
        fs::create_directory(folder + "/player");
        for (const std::string& file : PlayerFiles()) fs::copy_file(w.player + "/" + file, folder + "/player/" + fs::path(file).filename().string());
        fs::copy_file(License, folder + "/player/LICENSE.txt");
        std::ofstream(folder + "/player/PLAYER.txt")
            << "The player in this folder is the npm package js-dos " << version
            << " (its emulators: DOSBox-X in WebAssembly), under the GNU General Public License version 2 (GPL-2.0), in LICENSE.txt.\n"
            << "Its source: the npm package js-dos@" << version << " and https://github.com/caiiiycuk/js-dos\n";
        return Dumped({{"written_by", "qxconf web, whose --force may replace this folder whole"}}) + "\n";
    });
    // The folder as it is uploaded, the mark that lets --force replace it included.
    uintmax_t bytes = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file()) bytes += entry.file_size();
    Json data = {{"release", w.file}, {"images", images}, {"out", out}, {"page", out + "/index.html"}, {"player", "js-dos " + version}, {"bytes", bytes}};
    return {data};
}

void PrintWeb(const Json& data) {
    std::cout << data["page"].get<std::string>() << ": the release as a web page, " << data["images"].size() << " disk(s), player "
              << data["player"].get<std::string>() << ", " << data["bytes"] << " bytes in all\n"
              << "Any static web server serves the folder as it is, for example\n"
              << "    python3 -m http.server --bind 127.0.0.1 --directory " << data["out"].get<std::string>() << " 8000\n";
}

std::function<Outcome()> Define(CLI::App& command) {
    auto w = std::make_shared<WebCommandRequest>();
    command.add_option("RELEASE-FILE", w->file, "the release file (TOML) whose build wrote the images; [web] names the folder and the product")->required();
    command.add_option("--out", w->out, "the web folder, in place of the file's [web] out");
    command.add_option("--player", w->player, "the npm package js-dos, installed (default the one qxconf carries)");
    command.add_flag("--force", w->force, "replaces the web folder when an earlier run wrote it (it holds .qxconf)");
    return [w] { return Web(*w); };
}

}  // namespace

const Command WebCommand = {"web",
                            "writes the release as a web page: index.html, the DOS player js-dos and a bundle of the "
                            "images that build wrote, a folder any static web server serves",
                            Define, PrintWeb};
