// archive_space.cpp: reads the central directory of the ZIP behind each archive program with the
// extractor's own record readers and gathers the files it unpacks by folder.
#include "tools/qxconf/disks/archive_space.h"

#include <algorithm>
#include <map>
#include <set>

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

// The program file the record readers read, as the extractor reads its own.
const std::string* reading;
bool ReadProgram(uint32_t at, void* to, uint16_t count) {
    if (at > reading->size() || count > reading->size() - at) return false;
    std::copy_n(reading->data() + at, count, static_cast<char*>(to));
    return true;
}

bool ReadArchive(const std::string& path, Folders& folders) {
    const std::string bytes = ReadWhole(path);
    if (bytes.size() > UINT32_MAX) return false;
    reading = &bytes;
    uint8_t buffer[RecordBufferSize];
    EndRecord end;
    if (FindEndRecords(ReadProgram, uint32_t(bytes.size()), buffer, end) != RecordRead) return false;
    uint32_t at = end.directoryStart;
    for (uint16_t i = 0; i < end.entries; ++i) {
        EntryRecord entry;
        uint8_t header[zip::CentralHeaderSize];
        if (!ReadProgram(at, header, sizeof header) || !ReadEntryRecord(header, entry)) return false;
        uint32_t nameAt = at + zip::CentralHeaderSize, extra = nameAt + entry.nameLength;
        std::string name(entry.nameLength, '\0');
        if (!ReadProgram(nameAt, name.data(), entry.nameLength) ||
            ReadExtraFields(ReadProgram, extra, entry.extraLength, end.base, entry) != RecordRead)
            return false;   // cut short, or a value wider than the extractor takes
        AddEntry(folders, name, entry.size);
        at = extra + entry.extraLength + entry.commentLength;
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
