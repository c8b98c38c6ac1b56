// disks.cpp: the simulated DOS's drives: free space, directories, critical errors.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/sim/services.h"

namespace sim {
namespace {

constexpr uint16_t DosOwnHandlerSegment = 0x0070, DosOwnHandlerOffset = 0x0100;
constexpr uint8_t DriveNotReady = 2;
constexpr uint16_t PathNotFound = 3, AccessDenied = 5;
constexpr size_t DirectoryLimit = sizeof State{}.currentDirectory[0] - 1;
enum : uint8_t { Ignore = 0, Retry = 1, Terminate = 2, FailCall = 3 };

const Drive* DriveAt(char letter) {
    auto found = NextRun().drives.find(letter);
    return found == NextRun().drives.end() ? nullptr : &found->second;
}

bool IsDirectory(const std::string& hostPath) {
    struct stat info;
    return !hostPath.empty() && stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& hostPath) {
    struct stat info;
    return stat(hostPath.c_str(), &info) == 0;
}

// The drive a directory call names, or nullptr after failing the call: a missing drive is a
// path not found, an unready one a critical error first.
const Drive* ReachableDrive(Registers& r, const std::string& full) {
    const Drive* drive = DriveAt(full[0]);
    if (!drive) {
        Fail(r, PathNotFound);
        return nullptr;
    }
    if (!drive->ready) {
        RaiseCriticalError(uint8_t(full[0] - 'A'), DriveNotReady);
        Fail(r, PathNotFound);
        return nullptr;
    }
    return drive;
}

std::string Parent(const std::string& full) {
    size_t cut = full.rfind('\\');
    return cut <= 2 ? full.substr(0, 3) : full.substr(0, cut);
}

}  // namespace

uint8_t RaiseCriticalError(uint8_t driveIndex, uint8_t errorCode) {
    ++Machine().criticalErrors;
    uint16_t offset = Read16(0, 0x90), segment = Read16(0, 0x92);
    FarAddress entry = CriticalErrorEntry();
    std::string drive(1, char('A' + driveIndex));
    if (segment == entry.segment && offset == entry.offset) {
        // DOS leaves DI's high byte undefined; only the low byte is the code.
        CriticalErrorHandler(uint16_t(0xA500 | errorCode));
        return Ignore;   // what the program's entry answers
    }
    if (segment == DosOwnHandlerSegment && offset == DosOwnHandlerOffset)
        Abort("DOS would ask the user 'Abort, Retry, Fail?' for drive " + drive + ":");
    Abort("INT 24h for drive " + drive + ": points at a handler the simulation cannot run");
}

// 36h: DL drive (0 current, 1 A:); AX sectors per cluster (FFFFh: no such drive), BX free
// clusters, CX bytes per sector, DX total clusters.
void FreeSpace(Registers& r) {
    uint8_t number = uint8_t(r.dx);
    char letter = char(number == 0 ? 'A' + Machine().currentDrive : 'A' + number - 1);
    const Drive* drive = number <= 26 ? DriveAt(letter) : nullptr;
    if (!drive) {
        r.ax = 0xFFFF;
        return;
    }
    if (!drive->ready && RaiseCriticalError(uint8_t(letter - 'A'), DriveNotReady) == FailCall) {
        r.ax = 0xFFFF;
        return;
    }
    // An ignored error leaves DOS working from what its buffers held: the drive's figures stand
    // for that, so only the handler's own record tells the caller the query failed.
    r.ax = drive->sectorsPerCluster;
    r.bx = drive->freeClusters;
    r.cx = drive->bytesPerSector;
    r.dx = drive->totalClusters;
}

// 39h: DS:DX the ASCIIZ path of one new directory, whose parent must exist.
void MakeDirectory(Registers& r) {
    std::string full = FullDosPath(ReadZ(r.ds, r.dx));
    if (!ReachableDrive(r, full)) return;
    if (full.size() - 3 > DirectoryLimit || !IsDirectory(HostPath(Parent(full)))) return Fail(r, PathNotFound);
    if (Exists(HostPath(full)) || mkdir(HostPath(full).c_str(), 0777) != 0) return Fail(r, AccessDenied);
    Succeed(r);
}

// 3Ah: DS:DX the ASCIIZ path of an empty directory to remove; not the current one of its drive.
void RemoveDirectory(Registers& r) {
    constexpr uint16_t CurrentDirectory = 0x10;
    std::string full = FullDosPath(ReadZ(r.ds, r.dx));
    if (!ReachableDrive(r, full)) return;
    if (!IsDirectory(HostPath(full))) return Fail(r, PathNotFound);
    if (full.substr(3) == Machine().currentDirectory[full[0] - 'A']) return Fail(r, CurrentDirectory);
    if (rmdir(HostPath(full).c_str()) != 0) return Fail(r, AccessDenied);
    Succeed(r);
}

// 3Bh: DS:DX the ASCIIZ path that becomes the current directory of the drive it names.
void ChangeDirectory(Registers& r) {
    std::string full = FullDosPath(ReadZ(r.ds, r.dx));
    if (!ReachableDrive(r, full)) return;
    if (full.size() - 3 > DirectoryLimit || !IsDirectory(HostPath(full))) return Fail(r, PathNotFound);
    std::snprintf(Machine().currentDirectory[full[0] - 'A'], DirectoryLimit + 1, "%s", full.c_str() + 3);
    Succeed(r);
}

}  // namespace sim
