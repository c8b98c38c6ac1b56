// release_images.h: the images of a release folder, DISK1.IMG, DISK2.IMG, ..., against the disks
// that INSTALL.COM on disk 1 asks for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

std::string ImageOf(const std::string& folder, size_t disk);
// Each image of the `disks` missing from `folder`, then each one beyond them, one line each; a
// count below 1 is refused as such.
std::vector<std::string> ImageProblems(const std::string& folder, int16_t disks);
// The images of the `disks` in `folder`, refused with every problem, each on its own line, when the
// count is below 1, one is missing or there are more; `where` is the release file's "FILE:LINE: "
// that named the folder, if one did.
std::vector<std::string> ReleaseImages(const std::string& where, const std::string& folder, int16_t disks);
