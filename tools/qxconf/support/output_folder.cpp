// output_folder.cpp: writes an output folder through a work folder beside it and one rename.
#include "tools/qxconf/support/output_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/qxconf/qxconf.h"
#include "tools/qxconf/support/interrupt.h"

namespace {

namespace fs = std::filesystem;

fs::path Absolute(const std::string& out) {
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::absolute(out), error);
    return error ? fs::absolute(out).lexically_normal() : path;
}

// mkdtemp makes a folder for its owner alone; the output gets the mode a new folder gets.
mode_t NewFolderMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0777 & ~mask;
}

// The work folder takes the place of `out`: a rename over nothing or an empty folder, an exchange
// with a folder being replaced, whose old contents the work folder's removal then takes away.
void PutInPlace(const std::string& work, const fs::path& out) {
    if (rename(work.c_str(), out.c_str()) == 0) return;
    if ((errno == ENOTEMPTY || errno == EEXIST) && renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE) == 0) return;
    throw Refusal(out.string() + ": the written folder cannot take its place: " + strerror(errno));
}

}  // namespace

const char OutputMarker[] = ".qxconf";

std::string OutputFolderProblem(const std::string& given, bool replace) {
    fs::path out = Absolute(given);
    std::error_code error;
    fs::file_status status = fs::status(out, error);
    if (fs::exists(status) && !fs::is_directory(status)) return given + ": not a folder";
    if (fs::is_directory(status) && !fs::is_empty(out, error)) {
        bool ours = fs::exists(out / OutputMarker);
        if (!replace)
            return given + ": not an empty folder; the release goes into a new or empty one" +
                   (ours ? ", or --force replaces this one, which qxconf wrote" : "");
        if (!ours) return given + ": --force replaces only a folder that qxconf wrote (it holds " + OutputMarker + "), and this one does not";
    }
    fs::path parent = out.parent_path();
    while (!parent.empty() && !fs::exists(parent) && parent != parent.parent_path()) parent = parent.parent_path();
    if (access(parent.c_str(), W_OK | X_OK) != 0) return given + ": " + parent.string() + " takes no new folder: " + strerror(errno);
    return "";
}

void WriteOutputFolder(const std::string& given, bool replace, const std::function<std::string(const std::string& folder)>& write) {
    std::string problem = OutputFolderProblem(given, replace);
    if (!problem.empty()) throw Refusal(problem);
    fs::path out = Absolute(given);
    std::error_code error;
    fs::create_directories(out.parent_path(), error);
    if (error) throw Refusal(given + ": " + out.parent_path().string() + ": " + error.message());
    WorkFolder work(out.parent_path(), "." + out.filename().string() + ".qxconf-");   // beside it, hidden and named after it
    std::string marker = write(work.path);
    if (!marker.empty()) std::ofstream(work.path + "/" + OutputMarker) << marker;
    chmod(work.path.c_str(), NewFolderMode());
    StopIfInterrupted();
    PutInPlace(work.path, out);
}
