// shipped.cpp: where the files qxconf uses at run time stand: under share/qxconf beside the bin
// folder of an installed tool, else where the build made them.
#include <unistd.h>

#include <filesystem>

#include "tools/qxconf/qxconf.h"

namespace {

// share/qxconf beside the tool's bin folder: there for an installed tool, and for no other.
std::filesystem::path InstalledShare() {
    std::error_code error;
    std::filesystem::path tool = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : tool.parent_path().parent_path() / "share/qxconf";
}

}  // namespace

bool RunFromBuild() {
    std::error_code error;
    std::filesystem::path share = InstalledShare();
    return share.empty() || !std::filesystem::is_directory(share, error);
}

std::string Shipped(const std::string& name, const std::string& built) { return RunFromBuild() ? built : (InstalledShare() / name).string(); }
