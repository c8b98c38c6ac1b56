// space.cpp: the space an installation takes on the target drive, counted in its clusters, with
// what the extraction holds at once beside the product's files.
#include "tools/qxconf/disks/disks.h"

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

uintmax_t ExtractionBytes(std::vector<TargetFolder> folders, uint32_t clusterBytes, size_t disks) {
    // Beside the files of each folder: QXUNZIP.$$$ (a file being written, or the parts of one
    // being joined) and the folder QXUNZIP.OLD an earlier file of a name waits in while it is
    // replaced, which holds ".", ".." and that file.
    constexpr size_t BesideFiles = 2, InAsideFolder = 3;
    for (TargetFolder& folder : folders) folder.subfolders += BesideFiles;
    uintmax_t record = 0;
    if (disks > 1 && !folders.empty()) {
        ++folders.front().subfolders;   // QXUNZIP.REL from the first disk to the last
        record = clusterBytes;          // the release's identity and the name of the file being joined
    }
    return ClusteredBytes(folders, clusterBytes) + Rounded(InAsideFolder * DirectoryEntryBytes, clusterBytes) + record;
}
