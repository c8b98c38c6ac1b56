// try.cpp: the try command: installs a release from its images as the end user will, in DOSBox
// 0.74: in a window where there is a display, the disks swapped at Enter in the terminal; headless
// otherwise, with the keys typed by the test helper KEYFEED.COM (Enter at the offered path, y,
// Enter at each disk prompt) and the final screen printed from DUMP.COM's dump. DOSBox-X and
// DOSBox Staging mount all the images at once and swap them with Ctrl-F4, in a window.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/qxconf/disks/disks.h"
#include "tools/qxconf/dosbox/try.h"
#include "tools/qxconf/release/installs.h"
#include "tools/qxconf/release/release.h"
#include "tools/qxconf/release/release_images.h"
#include "tools/qxconf/support/output_folder.h"

namespace {

namespace fs = std::filesystem;

struct TryRequest {
    std::string out;
    std::string dosbox = "dosbox";
    std::string driveC;
    std::string helpers = Shipped("helpers", QXCONF_HELPERS);
    bool headless = false;
    int limit = 120;
    std::string png, pngEntry;   // where the final and the entry screen are drawn
};

// The key feeder's words: a character in the low byte, the scan code in the high one.
constexpr uint16_t Enter = 0x1C0D, Yes = 'y', Escape = 0x011B, Pause = 0xFFFF, Snapshot = 0xFFFE, Watch = 0xFFFD;
const char WatchedFile[] = "SCREEN.DAT";   // where the feeder writes the screen of a run that waits, on D:

// The target directory on drive C: that the headless run installs into, the offered path.
std::string TargetOf(const std::string& c, const Values& values) {
    std::string path = values[DefaultPath].size() > 3 ? values[DefaultPath].substr(3) : "";
    std::replace(path.begin(), path.end(), '\\', '/');
    return c + "/" + path;
}

// What the build recorded in its output folder that the release installs; null when it recorded nothing.
Json RecordedInstalls(const std::string& out) {
    std::ifstream in(out + "/" + OutputMarker);
    if (!in) return Json();
    Json marker = Json::parse(in, nullptr, false);
    return marker.is_object() && marker.contains("installs") ? marker["installs"] : Json();
}

// At the first key asked: the screen watched from then on, and the entry screen's snapshot if asked.
void WriteKeys(const std::string& path, size_t disks, bool entryScreen) {
    std::vector<uint16_t> words = {Watch};
    if (entryScreen) words.push_back(Snapshot);
    words.insert(words.end(), {Enter, Yes});
    for (size_t disk = 2; disk <= disks; ++disk) words.insert(words.end(), {Pause, Enter});
    // For a key asked for beyond these, as a failure's "Press any key" or a disk asked for again:
    // Esc ends the wait, and the run ends with the reason on the screen.
    words.push_back(Escape);
    std::string bytes;
    for (uint16_t w : words) bytes += {char(w & 0xFF), char(w >> 8)};
    std::ofstream(path, std::ios::binary) << bytes;
}

// Why a file cannot be written at `path`, found before a run that ends by writing it; empty when
// it can be.
std::string UnwritableProblem(const std::string& path) {
    std::error_code error;
    fs::path folder = fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path();
    if (fs::is_directory(path, error)) return "a folder";
    if (fs::exists(path, error)) return access(path.c_str(), W_OK) == 0 ? "" : strerror(errno);
    if (!fs::is_directory(folder, error)) return "no folder " + folder.string();
    return access(folder.c_str(), W_OK | X_OK) == 0 ? "" : folder.string() + ": " + strerror(errno);
}

Json Installed(const std::string& c) {
    Json files = Json::array();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(c))
        if (entry.is_regular_file()) files.push_back({{"path", fs::relative(entry.path(), c).string()}, {"size", entry.file_size()}});
    std::sort(files.begin(), files.end(), [](const Json& a, const Json& b) { return a["path"] < b["path"]; });
    return files;
}

// DOSBox-X and DOSBox Staging say so in their version; DOSBox 0.74 says "DOSBox version 0.74".
bool MountsSeveralImages(const std::string& dosbox) {
    std::string version = Output({dosbox, "--version"}, "the try-out needs DOSBox 0.74 (Debian's dosbox), DOSBox-X or DOSBox Staging");
    for (char& c : version) c = char(tolower(c));
    return version.find("dosbox-x") != std::string::npos || version.find("staging") != std::string::npos;
}

Outcome TryWithImages(const TryMachine& m) {
    if (m.headless) throw Refusal(m.dosbox + " swaps the images with Ctrl-F4 in a window; the headless try-out runs DOSBox 0.74");
    std::string conf = m.work + "/dosbox.conf";
    std::ofstream lines(conf);
    lines << "[autoexec]\n";
    for (const std::string& line : InstallFromImages(m.images, m.c)) lines << line << "\n";
    lines.close();
    std::cerr << "Ctrl-F4 in the DOSBox window changes the disk when the installer asks for the next one." << std::endl;
    Output({m.dosbox, "-conf", conf}, "");
    return {{{"images", m.images}, {"headless", false}, {"installed", Installed(m.c)}}};
}

Outcome Try(const TryRequest& r) {
    if (!fs::exists(ImageOf(r.out, 1))) throw Refusal(r.out + ": no DISK1.IMG; give the output folder of disks or build");
    Values values = ReadConfiguration(LoadProgramOrImage(ImageOf(r.out, 1))).values;
    std::vector<std::string> images = ReleaseImages("", r.out, DisksOf(values));
    WorkFolder work(fs::temp_directory_path().string());
    TryMachine m{r.dosbox, work.path, work.path + "/a", r.driveC.empty() ? work.path + "/c" : r.driveC, work.path + "/d", work.path + "/home",
                 images, r.headless || !getenv("DISPLAY"), r.limit};
    for (const std::string& folder : {m.a, m.c, m.d, m.home}) fs::create_directories(folder);
    if (!m.headless && !(r.png + r.pngEntry).empty()) throw UsageError("--png and --png-entry draw the headless run's screens: give --headless");
    for (const std::string& png : {r.png, r.pngEntry}) {
        if (png.empty()) continue;
        if (std::string problem = UnwritableProblem(png); !problem.empty()) throw Refusal(png + ": cannot be written: " + problem);
    }
    if (MountsSeveralImages(m.dosbox)) return TryWithImages(m);
    PutDisk(m, 1);
    std::vector<std::string> batch = {"A:", "INSTALL"};
    if (m.headless) {
        for (const char* helper : {"KEYFEED.COM", "DUMP.COM"}) {
            std::error_code error;
            fs::copy_file(r.helpers + "/" + helper, m.d + "/" + helper, error);
            if (error) throw Refusal(r.helpers + "/" + helper + ": " + error.message() + "; the headless try-out types with the DOS helpers qxconf ships");
        }
        WriteKeys(m.d + "/KEYS.BIN", m.images.size(), !r.pngEntry.empty());
        batch = {"D:\\KEYFEED D:\\KEYS.BIN", "A:", "INSTALL", "D:\\DUMP D:\\END.DAT"};
    }
    // What happens while DOSBox runs goes to the terminal at once; JSON waits for the end.
    try {
        RunDosBox(m, batch, std::cerr);
    } catch (const TimedOut& timedOut) {
        std::vector<std::string> rows = WatchedScreen(m.d + "/" + WatchedFile);
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        std::string screen;
        for (const std::string& row : rows) screen += "\n" + row;
        throw Refusal(std::string(timedOut.what()) + (rows.empty() ? "; the run never asked DOS for a key, so no screen of it was read"
                                                                    : ". The screen as it stood then (when the run last asked for a key):" + screen));
    }
    Json data = {{"images", m.images}, {"headless", m.headless}, {"installed", Installed(m.c)}};
    if (!m.headless) return {data};
    Screen screen = ReadScreen(m.d + "/END.DAT");
    if (!r.png.empty()) WriteScreenPng(r.png, screen.bios, screen.video, screen.font);
    if (!r.pngEntry.empty()) {
        if (screen.entryBios.empty()) throw Refusal("the run asked for no key, so the entry screen was never drawn");
        WriteScreenPng(r.pngEntry, screen.entryBios, screen.entryVideo, screen.font);
    }
    bool completed = std::find(screen.rows.begin(), screen.rows.end(), "Installation Completed!") != screen.rows.end();
    data["screen"] = screen.rows;
    data["directory"] = screen.directory;
    data["exit_code"] = screen.exitCode;
    data["completed"] = completed;
    // The files installed, compared with what the build recorded that the release installs.
    Json installs = RecordedInstalls(r.out);
    data["compared"] = !installs.is_null();
    data["differences"] = installs.is_null() ? std::vector<std::string>() : InstallDifferences(installs, TargetOf(m.c, values));
    std::vector<Problem> problems;
    if (!completed) problems.push_back({"", 0, "the installation did not complete: no 'Installation Completed!' on the final screen"});
    for (const Json& difference : data["differences"]) problems.push_back({"", 0, difference.get<std::string>()});
    data["problems"] = Listed(problems);
    return {data, problems.empty() ? 0 : 1};
}

void PrintTry(const Json& data) {
    if (data["headless"]) {
        std::cout << "The final screen:\n";
        for (const Json& row : data["screen"]) std::cout << row.get<std::string>() << "\n";
        std::cout << "The DOS prompt stands in " << data["directory"].get<std::string>() << "\n";
    }
    // Each file only where something went wrong: a product's hundreds would bury the verdict.
    if (data.contains("problems") && !data["problems"].empty()) {
        std::cout << "Installed on C:\n";
        for (const Json& file : data["installed"]) std::cout << "  " << file["path"].get<std::string>() << " (" << file["size"] << " bytes)\n";
    } else {
        uintmax_t bytes = 0;
        for (const Json& file : data["installed"]) bytes += file["size"].get<uintmax_t>();
        std::cout << "Installed on C: " << data["installed"].size() << " files, " << bytes << " bytes (--json lists them)\n";
    }
    if (!data.contains("compared")) return;
    if (!data["compared"]) std::cout << "The output folder records no list of what the release installs (" << OutputMarker << "), so nothing was compared\n";
    else if (data["differences"].empty()) std::cout << "Every installed file has the size and CRC-32 of the release's\n";
    else std::cout << "The installed files differ from the release's:\n";
    for (const Json& line : data["differences"]) std::cout << "  " << line.get<std::string>() << "\n";
}

std::function<Outcome()> Define(CLI::App& command) {
    auto r = std::make_shared<TryRequest>();
    command.add_option("OUTPUT", r->out, "the output folder of build or disks, with DISK1.IMG, DISK2.IMG, ...")->required();
    command.add_flag("--headless", r->headless, "no window even where there is a display: keys typed for the user, the final screen printed");
    command.add_option("--drive-c", r->driveC, "a folder to be drive C:, kept after the run (default a temporary one)");
    command.add_option("--helpers", r->helpers, "the folder with KEYFEED.COM and DUMP.COM for the headless run");
    command.add_option("--limit", r->limit, "seconds the headless run may take (default 120); past it, the screen of its last wait is printed");
    command.add_option("--png", r->png, "headless: draws the final screen into this PNG file");
    command.add_option("--png-entry", r->pngEntry, "headless: draws the entry screen, at its prompt, into this PNG file");
    command.add_option("--dosbox", r->dosbox, "the DOSBox to run (default dosbox); DOSBox-X and Staging get all the images at once");
    return [r] { return Try(*r); };
}

}  // namespace

const Command TryCommand = {"try",
                            "installs the release from its images in DOSBox 0.74 as the end user will, swapping the disks as "
                            "the installer asks; headless (no display, or --headless) it prints the final screen",
                            Define, PrintTry};
