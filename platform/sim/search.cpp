// search.cpp: the simulated DOS's current drive and directory, disk transfer area and directory
// searches.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/sim/services.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t FileNotFound = 2, PathNotFound = 3, InvalidDrive = 15, NoMoreFiles = 18;
constexpr uint8_t DriveNotReady = 2;
constexpr uint8_t ReadOnly = 0x01, Hidden = 0x02, System = 0x04, Label = 0x08, Directory = 0x10, Archive = 0x20;
constexpr uint16_t DefaultTransferOffset = 0x80;   // in the PSP
constexpr uint16_t FoundAttributes = 0x15, FoundTime = 0x16, FoundDate = 0x18, FoundSize = 0x1A, FoundName = 0x1E,
                   FoundLength = FoundName + 13;
constexpr uint16_t DirectoryLength = 64;

// The transfer area, by the address the program gave, and where it lies in host memory: a buffer
// of the program's keeps its window only for the call that names it.
uint16_t areaSegment = PspSegment, areaOffset = DefaultTransferOffset;
uint8_t* area = nullptr;

// The searches FindNext goes on with, by the transfer area DOS keeps each one's state in: the
// matching names left, in order.
using Pending = std::vector<std::pair<std::string, fs::path>>;
std::map<const uint8_t*, Pending> searches;

uint8_t* AreaBytes() { return area ? area : Reach(areaSegment, areaOffset, FoundLength); }

// A name or pattern as the 11 characters of a directory entry: '*' fills its part with '?'.
std::string Blown(const std::string& name) {
    std::string out(11, ' ');
    size_t dot = name == "." || name == ".." ? std::string::npos : name.find('.');
    auto fill = [&](const std::string& part, size_t at, size_t width) {
        for (size_t i = 0; i < part.size() && i < width; ++i) {
            if (part[i] == '*') {
                std::fill(out.begin() + long(at + i), out.begin() + long(at + width), '?');
                return;
            }
            out[at + i] = part[i];
        }
    };
    fill(name.substr(0, dot), 0, 8);
    if (dot != std::string::npos) fill(name.substr(dot + 1), 8, 3);
    return out;
}

bool Matches(const std::string& pattern, const std::string& name) {
    std::string p = Blown(pattern), n = Blown(name);
    for (size_t i = 0; i < 11; ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

// A host file that cannot be written stands for a read-only one; hidden and system as the machine keeps them.
uint8_t AttributesOf(const fs::path& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) return Directory;
    auto perms = fs::status(path, error).permissions();
    return uint8_t(Archive | ((perms & fs::perms::owner_write) == fs::perms::none ? ReadOnly : 0) | HiddenBitsOf(path.string()));
}

void Found(uint8_t attributes, uint16_t time, uint16_t date, uint32_t size, const std::string& name) {
    uint8_t* to = AreaBytes();
    to[FoundAttributes] = attributes;
    for (int i = 0; i < 2; ++i) {
        to[FoundTime + i] = uint8_t(time >> (8 * i));
        to[FoundDate + i] = uint8_t(date >> (8 * i));
    }
    for (int i = 0; i < 4; ++i) to[FoundSize + i] = uint8_t(size >> (8 * i));
    std::fill(to + FoundName, to + FoundName + 13, 0);
    std::copy(name.begin(), name.end(), to + FoundName);
}

void Deliver(Registers& r) {
    Pending& pending = searches[AreaBytes()];
    if (pending.empty()) return Fail(r, NoMoreFiles);
    auto [name, path] = pending.front();
    pending.erase(pending.begin());
    std::error_code error;
    uint8_t attributes = AttributesOf(path);
    uint32_t size = attributes & Directory ? 0 : uint32_t(fs::file_size(path, error));
    // A folder's entry keeps the time it was made, which no entry made inside it changes; the
    // host's time of a folder changes with them, so a simulated folder shows none.
    uint16_t time = 0, date = 0;
    if (!(attributes & Directory)) {
        struct stat info {};
        stat(path.c_str(), &info);
        DosTime(info.st_mtime, time, date);
    }
    Found(attributes, time, date, size, name);
    Succeed(r);
}

// The label as MS-DOS names it in a search: its first 8 characters without their trailing blanks,
// then a dot and the rest where there is a rest.
std::string LabelName(const std::string& label) {
    if (label.size() <= 8) return label;
    std::string name = label.substr(0, 8);
    name.erase(name.find_last_not_of(' ') + 1);
    return name + "." + label.substr(8);
}

}  // namespace

// 0Eh: DL the drive to make current, 0 for A:; one that does not exist leaves the current one. AL
// the number of drive letters, never fewer than the five of a default LASTDRIVE.
void SelectDrive(Registers& r) {
    constexpr uint8_t DefaultLastDrives = 5;
    uint8_t index = uint8_t(r.dx);
    if (index < 26 && NextRun().drives.count(char('A' + index))) Machine().currentDrive = index;
    uint8_t letters = DefaultLastDrives;
    for (const auto& drive : NextRun().drives) letters = std::max(letters, uint8_t(drive.first - 'A' + 1));
    r.ax = uint16_t((r.ax & 0xFF00) | letters);
}

// 19h: AL the current drive, 0 for A:.
void CurrentDrive(Registers& r) { r.ax = uint16_t((r.ax & 0xFF00) | Machine().currentDrive); }

// 47h: DL the drive (0 current), DS:SI 64 bytes for its current directory behind the root.
void CurrentDirectoryOf(Registers& r) {
    uint8_t number = uint8_t(r.dx);
    uint8_t index = uint8_t(number == 0 ? Machine().currentDrive : number - 1);
    if (index >= 26 || !NextRun().drives.count(char('A' + index))) return Fail(r, InvalidDrive);
    const char* directory = Machine().currentDirectory[index];
    size_t length = std::min<size_t>(std::strlen(directory), DirectoryLength - 1);
    uint8_t* to = Reach(r.ds, r.si, DirectoryLength);
    std::copy(directory, directory + length, to);
    to[length] = 0;
    Succeed(r);
}

// 1Ah: DS:DX the new disk transfer area.
void SetTransferArea(Registers& r) {
    areaSegment = r.ds;
    areaOffset = r.dx;
    area = Reach(r.ds, r.dx, FoundLength);
}

// 2Fh: ES:BX the disk transfer area.
void GetTransferArea(Registers& r) {
    r.es = areaSegment;
    r.bx = areaOffset;
}

// 4Eh: DS:DX the ASCIIZ pattern, CX the attributes wanted besides plain files: a hidden, system
// or directory entry is found only when CX asks for each of its bits. The first match goes into
// the transfer area; 4Fh delivers the next.
void FindFirst(Registers& r) {
    std::string full = FullDosPath(ReadZ(r.ds, r.dx));
    size_t cut = full.rfind('\\');
    std::string pattern = full.substr(cut + 1), folder = HostPath(full.substr(0, std::max<size_t>(cut, 3)));
    Pending& pending = searches[AreaBytes()];
    pending.clear();
    auto drive = NextRun().drives.find(full[0]);
    if (drive != NextRun().drives.end() && !drive->second.ready) {
        RaiseCriticalError(uint8_t(full[0] - 'A'), DriveNotReady);
        return Fail(r, PathNotFound);
    }
    std::error_code error;
    if (pattern.empty() || folder.empty() || !fs::is_directory(folder, error)) return Fail(r, PathNotFound);
    // A search for the label alone finds it, in any directory of the drive, or nothing.
    if (r.cx == Label) {
        auto label = NextRun().labels.find(full[0]);
        if (label == NextRun().labels.end()) return Fail(r, NoMoreFiles);
        Found(Label, 0, 0, 0, LabelName(label->second));
        return Succeed(r);
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name.size() > 12 || !Matches(pattern, name)) continue;   // no DOS name, or another
        fs::path path = fs::path(folder) / name;
        if (AttributesOf(path) & (Hidden | System | Directory) & ~r.cx) continue;   // not asked for
        pending.emplace_back(name, path);
    }
    if (pending.empty()) return Fail(r, FileNotFound);
    Deliver(r);
}

void FindNext(Registers& r) { Deliver(r); }

}  // namespace sim
