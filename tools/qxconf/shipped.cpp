// shipped.cpp: where the files qxconf uses at run time stand: under share/qxconf beside the bin
// folder of an installed tool, else where the build made them.
#include <unistd.h>

#include <filesystem>

#include "tools/qxconf/qxconf.h"

std::string Shipped(const std::string& name, const std::string& built) {
    std::error_code error;
    std::filesystem::path tool = std::filesystem::read_symlink("/proc/self/exe", error);
    std::filesystem::path installed = tool.parent_path().parent_path() / "share/qxconf" / name;
    return !error && std::filesystem::exists(installed, error) ? installed.string() : built;
}
