// exclude.cpp: the patterns that leave files out of the product folder's walk.
#include "tools/qxconf/disks/exclude.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

bool Matches(const std::string& path, const std::string& pattern) {
    std::string subject = pattern.find('/') == std::string::npos ? path.substr(path.rfind('/') + 1) : path;
    return fnmatch(pattern.c_str(), subject.c_str(), FNM_PATHNAME | FNM_CASEFOLD) == 0;
}

}  // namespace

const char DefaultExclude[] = ".git*";

bool Excluded(const std::string& path, const std::vector<std::string>& patterns) {
    return Matches(path, DefaultExclude) || std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return Matches(path, p); });
}

std::vector<std::string> LeftOutByDefault(const std::string& folder, bool subfolders, const std::vector<std::string>& patterns) {
    std::vector<std::string> left;
    std::error_code error;
    for (fs::recursive_directory_iterator at(folder, error), end; !error && at != end; at.increment(error)) {
        std::string path = at->path().lexically_relative(folder).generic_string();
        bool theirs = std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return Matches(path, p); });
        if (!theirs && Matches(path, DefaultExclude)) left.push_back(path + (at->is_directory() ? "/" : ""));
        if (!subfolders || theirs || Matches(path, DefaultExclude)) at.disable_recursion_pending();
    }
    std::sort(left.begin(), left.end());
    return left;
}
