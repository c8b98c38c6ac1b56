// drives.cpp: DOS paths on the simulated drives, each drive's root a host folder.
#include <cctype>

#include "platform/sim/services.h"

namespace sim {

std::string FullDosPath(const std::string& dosPath) {
    std::string path;
    for (char c : dosPath) path += char(std::toupper(static_cast<unsigned char>(c)));
    const State& s = Machine();
    char drive = char('A' + s.currentDrive);
    if (path.size() >= 2 && path[1] == ':') {
        drive = path[0];
        path = path.substr(2);
    }
    std::string directory;
    if (path.empty() || path[0] != '\\') {
        int index = drive - 'A';
        directory = index >= 0 && index < 26 ? s.currentDirectory[index] : "";
    } else {
        path = path.substr(1);
    }
    // Resolve "." and ".." against the directory, one component at a time.
    std::vector<std::string> parts;
    std::string all = directory.empty() ? path : path.empty() ? directory : directory + "\\" + path;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\\', start);
        if (end == std::string::npos) end = all.size();
        std::string part = all.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string full(1, drive);
    full += ":\\";
    for (size_t i = 0; i < parts.size(); ++i) full += (i ? "\\" : "") + parts[i];
    return full;
}

std::string HostPath(const std::string& dosPath) {
    std::string full = FullDosPath(dosPath);
    auto drive = Config().drives.find(full[0]);
    if (drive == Config().drives.end()) return "";
    std::string host = drive->second.folder;
    for (size_t i = 2; i < full.size(); ++i) host += full[i] == '\\' ? '/' : full[i];
    return host;
}

}  // namespace sim
