// release_images.cpp: which images of a release folder are missing, or one disk too many.
#include "tools/qxconf/release/release_images.h"

#include <filesystem>

#include "tools/qxconf/disks/disks.h"

std::string ImageOf(const std::string& folder, size_t disk) { return folder + "/DISK" + std::to_string(disk) + ".IMG"; }

std::vector<std::string> ImageProblems(const std::string& folder, int16_t disks) {
    // A count below 1 would ask for no image at all, and any folder would seem to hold too many.
    if (disks < 1) return {"below 1, no count of disks: a release has DISK1.IMG at least"};
    std::vector<std::string> problems;
    for (size_t n = 1; n <= size_t(disks); ++n)
        if (!std::filesystem::exists(ImageOf(folder, n))) problems.push_back(ImageOf(folder, n) + " is missing");
    for (size_t n = size_t(disks) + 1; std::filesystem::exists(ImageOf(folder, n)); ++n)
        problems.push_back(ImageOf(folder, n) + " is one disk more than INSTALL.COM asks for");
    return problems;
}

std::vector<std::string> ReleaseImages(const std::string& where, const std::string& folder, int16_t disks) {
    std::string asks = "INSTALL.COM on " + ImageOf(folder, 1) + " asks for " + std::to_string(disks) + (disks == 1 ? " disk: " : " disks: ");
    std::vector<std::string> problems;
    for (const std::string& problem : ImageProblems(folder, disks)) problems.push_back(asks + problem);
    RefuseAll(where, problems);
    std::vector<std::string> images;
    for (size_t n = 1; n <= size_t(disks); ++n) images.push_back(ImageOf(folder, n));
    return images;
}
