// archive_space.cpp: reads the central directory of the ZIP behind each archive program with the
// extractor's own record readers and gathers the files it unpacks by folder.
#include "tools/qxconf/archive_space.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "extractor/extractor.h"

namespace {

// A folder's files by name (a split file's parts summed) and its subfolders' names.
struct Gathered {
    std::map<std::string, uintmax_t> files;
    std::set<std::string> subfolders;
};
using Folders = std::map<std::string, Gathered>;   // by path below the target, "" for the target

// Adds an entry by its name: every folder on its way, and the file, if it is one.
void AddEntry(Folders& folders, const std::string& name, uint32_t size) {
    std::string folder;
    folders[folder];
    size_t start = 0;
    for (size_t slash; (slash = name.find_first_of("/\\", start)) != std::string::npos; start = slash + 1) {
        std::string part = Upper(name.substr(start, slash - start));
        if (part.empty() || part == ".") continue;
        folders[folder].subfolders.insert(part);
        folder += (folder.empty() ? "" : "/") + part;
        folders[folder];
    }
    std::string file = Upper(name.substr(start));
    if (!file.empty()) folders[folder].files[file] += size;
}

bool ReadArchive(const std::string& path, Folders& folders) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string bytes = read.str();
    if (!in || bytes.size() > UINT32_MAX) return false;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    uint32_t size = uint32_t(bytes.size()), window = std::min<uint32_t>(size, 0xFFFF);
    int32_t found = FindEndRecord(data + size - window, uint16_t(window), size - window, size);
    if (found < 0) return false;
    uint32_t record = size - window + uint32_t(found);
    uint16_t before = uint16_t(std::min<uint32_t>(record, Zip64EndRecords));
    EndRecord end;
    if (ReadEndRecords(data + record - before, before, record, end) != RecordRead) return false;
    uint32_t at = end.directoryStart;
    for (uint16_t i = 0; i < end.entries; ++i) {
        EntryRecord entry;
        if (size - at < zip::CentralHeaderSize || !ReadEntryRecord(data + at, entry)) return false;
        uint32_t next = at + zip::CentralHeaderSize + entry.nameLength + entry.extraLength + entry.commentLength;
        if (next > size || entry.size == UINT32_MAX) return false;   // cut short, or a size in Zip64's field
        AddEntry(folders, bytes.substr(at + zip::CentralHeaderSize, entry.nameLength), entry.size);
        at = next;
    }
    return true;
}

}  // namespace

bool ArchiveFolders(const std::vector<std::string>& programs, std::vector<TargetFolder>& folders) {
    Folders gathered;
    for (const std::string& program : programs)
        if (!ReadArchive(program, gathered)) return false;
    folders.clear();
    for (const auto& [path, folder] : gathered) {   // "" sorts first: the target directory
        TargetFolder target;
        for (const auto& [name, size] : folder.files) target.fileSizes.push_back(size);
        target.subfolders = folder.subfolders.size();
        folders.push_back(target);
    }
    return !folders.empty();
}
