// space.cpp: the space an installation takes on the target drive, counted in its clusters.
#include "tools/qxconf/disks.h"

namespace {

constexpr uintmax_t DirectoryEntryBytes = 32;

uintmax_t Rounded(uintmax_t bytes, uint32_t clusterBytes) { return (bytes + clusterBytes - 1) / clusterBytes * clusterBytes; }

}  // namespace

uintmax_t ClusteredBytes(const std::vector<TargetFolder>& folders, uint32_t clusterBytes) {
    uintmax_t total = 0;
    for (const TargetFolder& folder : folders) {
        total += Rounded((folder.fileSizes.size() + folder.subfolders + 2) * DirectoryEntryBytes, clusterBytes);
        for (uintmax_t size : folder.fileSizes) total += Rounded(size, clusterBytes);
    }
    return total;
}
