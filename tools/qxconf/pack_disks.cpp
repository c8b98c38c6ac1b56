// pack_disks.cpp: the pack mode's part of a release: the product packed for the disks, each
// disk's archive program named by the rule the installation run follows, and the space the
// unpacked product takes on the target drive.
#include "tools/qxconf/pack.h"

namespace {

constexpr uintmax_t DirectoryEntryBytes = 32;

uintmax_t Rounded(uintmax_t bytes, uint32_t clusterBytes) { return (bytes + clusterBytes - 1) / clusterBytes * clusterBytes; }

}  // namespace

ArchiveDisks PackForDisks(const std::string& folder, const std::string& archiveName, const DiskRoom& room) {
    ArchiveDisks disks;
    disks.product = PackProduct(folder, std::string(reinterpret_cast<const char*>(ExtractorProgram), ExtractorProgramSize), room);
    size_t count = disks.product.archives.size();
    for (size_t i = 0; i < count; ++i) disks.names.push_back(archiveName + (count > 1 ? std::to_string(i + 1) : "") + ".EXE");
    return disks;
}

uintmax_t ClusteredBytes(const std::vector<ProductFolder>& folders, uint32_t clusterBytes) {
    uintmax_t total = 0;
    for (const ProductFolder& folder : folders) {
        total += Rounded((folder.fileSizes.size() + folder.subfolders + 2) * DirectoryEntryBytes, clusterBytes);
        for (uintmax_t size : folder.fileSizes) total += Rounded(size, clusterBytes);
    }
    return total;
}
