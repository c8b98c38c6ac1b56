// installs.cpp: the list of what a release installs, and its comparison with a target directory.
#include "tools/qxconf/release/installs.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "extractor/extractor.h"

namespace {

namespace fs = std::filesystem;

// The CRC-32 of the file, as eight hex digits, and its size; a file that cannot be read is refused
// by its name, never counted as empty.
std::pair<std::string, uintmax_t> CrcAndSize(const std::string& path) {
    const std::string bytes = ReadWhole(path);
    constexpr size_t Piece = 32768;   // UpdateCrc takes a 16-bit count
    uint32_t crc = 0;
    for (size_t at = 0; at < bytes.size(); at += Piece)
        crc = UpdateCrc(crc, reinterpret_cast<const uint8_t*>(bytes.data() + at), uint16_t(std::min(Piece, bytes.size() - at)));
    char hex[9];
    snprintf(hex, sizeof hex, "%08X", crc);
    return {hex, bytes.size()};
}

std::string Described(const std::pair<std::string, uintmax_t>& file) {
    return std::to_string(file.second) + " bytes, CRC-32 " + file.first;
}

}  // namespace

Json InstallsOf(const std::vector<std::pair<std::string, std::string>>& files) {
    Json installs = Json::array();
    for (const auto& [path, source] : files) {
        auto [crc, size] = CrcAndSize(source);
        installs.push_back({{"path", path}, {"size", size}, {"crc32", crc}});
    }
    std::sort(installs.begin(), installs.end(), [](const Json& a, const Json& b) { return a["path"] < b["path"]; });
    return installs;
}

std::vector<std::string> InstallDifferences(const Json& installs, const std::string& target) {
    std::map<std::string, std::pair<std::string, uintmax_t>> found;
    std::error_code error;
    if (fs::is_directory(target))
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(target, error))
            if (entry.is_regular_file()) found[fs::relative(entry.path(), target).generic_string()] = CrcAndSize(entry.path());
    std::map<std::string, std::string> lines;
    for (const Json& file : installs) {
        std::string path = file["path"];
        std::pair<std::string, uintmax_t> meant{file["crc32"], file["size"]};
        auto at = found.find(path);
        if (at == found.end()) lines[path] = path + ": missing; the release installs " + Described(meant);
        else if (at->second != meant) lines[path] = path + ": " + Described(at->second) + "; the release installs " + Described(meant);
        if (at != found.end()) found.erase(at);
    }
    for (const auto& [path, file] : found) lines[path] = path + ": not in the release (" + Described(file) + ")";
    std::vector<std::string> all;
    for (const auto& [path, line] : lines) all.push_back(line);
    return all;
}
