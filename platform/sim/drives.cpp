// drives.cpp: DOS paths on the simulated drives, each drive's root a host folder, and the true
// name DOS gives a path.
#include <cctype>
#include <cstring>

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
            if (part.back() == '.') part.pop_back();   // DOS takes "QX." as "QX"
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
    auto drive = NextRun().drives.find(full[0]);
    if (drive == NextRun().drives.end()) return "";
    std::string host = drive->second.folder;
    for (size_t i = 2; i < full.size(); ++i) host += full[i] == '\\' ? '/' : full[i];
    return host;
}

// 60h: DS:SI a path, ES:DI 128 bytes for its full form, a SUBST drive's on the drive it stands for.
void TrueName(Registers& r) {
    constexpr uint16_t InvalidDrive = 15, TrueNameSize = 128;
    std::string full = FullDosPath(ReadZ(r.ds, r.si));
    if (!NextRun().drives.count(full[0])) return Fail(r, InvalidDrive);
    auto substituted = NextRun().subst.find(full[0]);
    const std::string subst = substituted == NextRun().subst.end() ? "" : substituted->second;
    if (!subst.empty()) full = full.size() > 3 ? subst + (subst.size() > 3 ? "\\" : "") + full.substr(3) : subst;
    if (full.size() >= TrueNameSize) Abort("a true name longer than DOS gives");
    std::memcpy(Reach(r.es, r.di, TrueNameSize), full.c_str(), full.size() + 1);
    Succeed(r);
}

}  // namespace sim
