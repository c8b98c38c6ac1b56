// files.cpp: the simulated DOS's file handles on the drives' host folders, with the guard that lets
// a file opened for writing change nothing but its configuration area; and the calls by name:
// delete and attributes. Of the attributes a host file keeps only read-only, as its mode.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "installer/config_block.h"
#include "platform/sim/services.h"

namespace sim {
namespace {

constexpr uint16_t FirstHandle = 5;
constexpr uint16_t HandleCount = sizeof State::files / sizeof State::files[0];

enum : uint16_t {
    InvalidFunction = 1,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    InvalidAccess = 12,
    ReadFault = 30,
};

enum : uint8_t { ReadAccess, WriteAccess, ReadWriteAccess };
enum : uint8_t { GetSubfunction, SetSubfunction };
constexpr uint8_t ReadOnlyAttribute = 0x01, ArchiveAttribute = 0x20;
constexpr uint8_t CreatableAttributes = 0x27;   // read-only, hidden, system, archive

bool Reads(uint8_t access) { return (access & 7) != WriteAccess; }
bool Writes(uint8_t access) { return (access & 7) != ReadAccess; }

// What each sharing mode (bits 4 to 6 of the access byte) denies to every other open of the file.
struct Sharing {
    bool denyRead, denyWrite;
};
constexpr Sharing SharingModes[] = {
    {false, false},   // compatibility
    {true, true},     // deny read and write
    {false, true},    // deny write
    {true, false},    // deny read
    {false, false},   // deny none
};
constexpr uint8_t SharingModeCount = sizeof SharingModes / sizeof SharingModes[0];

uint8_t SharingOf(uint8_t access) { return uint8_t(access >> 4 & 7); }

bool Conflicts(uint8_t held, uint8_t wanted) {
    const Sharing& heldDenies = SharingModes[SharingOf(held)];
    const Sharing& wantedDenies = SharingModes[SharingOf(wanted)];
    return (heldDenies.denyRead && Reads(wanted)) || (heldDenies.denyWrite && Writes(wanted)) ||
           (wantedDenies.denyRead && Reads(held)) || (wantedDenies.denyWrite && Writes(held));
}

FileHandle* Handle(uint16_t number) {
    if (number < FirstHandle || number >= FirstHandle + HandleCount) return nullptr;
    FileHandle& f = Machine().files[number - FirstHandle];
    return f.open ? &f : nullptr;
}

uint32_t SizeOf(const FileHandle& f) {
    struct stat st {};
    return stat(f.hostPath, &st) == 0 ? uint32_t(st.st_size) : 0;
}

// The area a program may rewrite: the configuration area behind the first whole marker in the
// window at the file's end.
constexpr char GuardMarker[] = CONFIG_MARKER_HEAD CONFIG_MARKER_TAIL;
constexpr uint32_t GuardWindow = MarkerWindow, MarkerToArea = ConfigMarkerToArea, GuardAreaSize = ConfigAreaSize;

void FindConfigArea(FileHandle& f) {
    std::string bytes;
    int fd = open(f.hostPath, O_RDONLY);
    char chunk[4096];
    for (ssize_t n; fd >= 0 && (n = read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, size_t(n));
    if (fd >= 0) close(fd);
    size_t from = bytes.size() > GuardWindow ? bytes.size() - GuardWindow : 0;
    size_t at = bytes.find(GuardMarker, from);
    f.hasConfigArea = at != std::string::npos;
    f.configArea = f.hasConfigArea ? uint32_t(at + std::strlen(GuardMarker) + MarkerToArea) : 0;
}

bool InsideConfigArea(const FileHandle& f, uint16_t count) {
    return f.hasConfigArea && count > 0 && f.position >= f.configArea &&
           uint64_t(f.position) + count <= uint64_t(f.configArea) + GuardAreaSize;
}

bool ReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// The host file DS:DX names, taken as one run of bytes up to its 00h as DOS sees it; "" when its
// drive does not exist.
std::string NamedHostPath(const Registers& r) {
    const char* name = reinterpret_cast<const char*>(At(r.ds, r.dx));
    return HostPath(std::string(name, strnlen(name, 128)));
}

// Why DOS would not find `host`: its folder is there or not. 0 when it exists, `st` filled.
uint16_t Missing(const std::string& host, struct stat& st) {
    if (host.empty()) return PathNotFound;
    if (stat(host.c_str(), &st) == 0) return 0;
    std::string folder = host.substr(0, host.rfind('/'));
    return stat(folder.c_str(), &st) == 0 ? FileNotFound : PathNotFound;
}

// A new handle on `host` with `access`, unless another open of the file denies it.
void HandOut(Registers& r, const std::string& host, uint8_t access) {
    if (host.size() >= sizeof FileHandle::hostPath) Abort("host path too long: " + host);
    FileHandle* free = nullptr;
    for (FileHandle& f : Machine().files) {
        if (f.open && host == f.hostPath && Conflicts(f.access, access)) return Fail(r, AccessDenied);
        if (!f.open && !free) free = &f;
    }
    if (!free) return Fail(r, TooManyOpenFiles);
    *free = FileHandle{};
    free->open = true;
    free->access = access;
    std::snprintf(free->hostPath, sizeof free->hostPath, "%s", host.c_str());
    if (Writes(access)) FindConfigArea(*free);
    r.ax = uint16_t(FirstHandle + (free - Machine().files));
    Succeed(r);
}

void KeepReadOnly(const std::string& host, bool readOnly) {
    struct stat st {};
    if (stat(host.c_str(), &st) == 0) chmod(host.c_str(), readOnly ? st.st_mode & ~0222 : st.st_mode | S_IWUSR);
}

// DOS's packed date (years from 1980, month, day) and time (hours, minutes, 2-second units), taken
// as UTC on the host.
time_t HostTime(uint16_t time, uint16_t date) {
    struct tm t {};
    t.tm_year = 80 + (date >> 9);
    t.tm_mon = (date >> 5 & 15) - 1;
    t.tm_mday = date & 31;
    t.tm_hour = time >> 11;
    t.tm_min = time >> 5 & 63;
    t.tm_sec = (time & 31) * 2;
    return timegm(&t);
}

void DosTime(time_t host, uint16_t& time, uint16_t& date) {
    struct tm t {};
    gmtime_r(&host, &t);
    date = uint16_t((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
    time = uint16_t(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
}

}  // namespace

void OpenFile(Registers& r) {
    uint8_t access = uint8_t(r.ax);
    if ((access & 7) > ReadWriteAccess || SharingOf(access) >= SharingModeCount) return Fail(r, InvalidAccess);
    std::string host = NamedHostPath(r);
    struct stat st {};
    if (uint16_t missing = Missing(host, st)) return Fail(r, missing);
    if (S_ISDIR(st.st_mode) || (ReadOnly(st) && Writes(access))) return Fail(r, AccessDenied);
    if (FaultFires(Config().faults.refuseOpen)) return Fail(r, AccessDenied);
    HandOut(r, host, access);
}

// Makes the file empty, or a new one, and opens it for reading and writing.
void CreateFile(Registers& r) {
    std::string host = NamedHostPath(r);
    struct stat st {};
    uint16_t missing = Missing(host, st);
    if (missing == PathNotFound) return Fail(r, PathNotFound);
    if (!missing && (S_ISDIR(st.st_mode) || ReadOnly(st))) return Fail(r, AccessDenied);
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return Fail(r, AccessDenied);
    close(fd);
    HandOut(r, host, ReadWriteAccess);
    if (!r.carry) KeepReadOnly(host, r.cx & ReadOnlyAttribute);
}

void DeleteFile(Registers& r) {
    std::string host = NamedHostPath(r);
    struct stat st {};
    if (uint16_t missing = Missing(host, st)) return Fail(r, missing);
    if (S_ISDIR(st.st_mode) || ReadOnly(st) || unlink(host.c_str()) != 0) return Fail(r, AccessDenied);
    Succeed(r);
}

void FileAttributes(Registers& r) {
    uint8_t subfunction = uint8_t(r.ax);
    if (subfunction > SetSubfunction) return Fail(r, InvalidFunction);
    std::string host = NamedHostPath(r);
    struct stat st {};
    if (uint16_t missing = Missing(host, st)) return Fail(r, missing);
    if (subfunction == GetSubfunction) {
        r.cx = uint16_t((S_ISDIR(st.st_mode) ? 0x10 : ArchiveAttribute) | (ReadOnly(st) ? ReadOnlyAttribute : 0));
        return Succeed(r);
    }
    if (r.cx & ~CreatableAttributes) return Fail(r, AccessDenied);
    KeepReadOnly(host, r.cx & ReadOnlyAttribute);
    Succeed(r);
}

void CloseFile(Registers& r) {
    FileHandle* f = Handle(r.bx);
    if (!f) return Fail(r, InvalidHandle);
    f->open = false;
    Succeed(r);
}

void ReadFile(Registers& r) {
    FileHandle* f = Handle(r.bx);
    if (!f) return Fail(r, InvalidHandle);
    if (!Reads(f->access)) return Fail(r, AccessDenied);
    if (FaultFires(Config().faults.readError)) return Fail(r, ReadFault);
    int fd = open(f->hostPath, O_RDONLY);
    ssize_t n = fd >= 0 ? pread(fd, At(r.ds, r.dx), r.cx, off_t(f->position)) : -1;
    if (fd >= 0) close(fd);
    if (n < 0) return Fail(r, ReadFault);
    f->position += uint32_t(n);
    r.ax = uint16_t(n);
    Succeed(r);
}

// A count of 0 cuts the file at the position, as DOS does.
void WriteFile(Registers& r) {
    FileHandle* f = Handle(r.bx);
    if (!f) return Fail(r, InvalidHandle);
    if (!Writes(f->access)) return Fail(r, AccessDenied);
    if (!InsideConfigArea(*f, r.cx)) ++Machine().strayFileWrites;
    uint16_t count = r.cx;
    if (count > 0 && FaultFires(Config().faults.shortFileWrite)) --count;
    int fd = open(f->hostPath, O_WRONLY);
    bool done = fd >= 0 && (r.cx == 0 ? ftruncate(fd, off_t(f->position)) == 0
                                      : pwrite(fd, At(r.ds, r.dx), count, off_t(f->position)) == ssize_t(count));
    if (fd >= 0) close(fd);
    if (!done) return Fail(r, AccessDenied);
    f->position += count;
    r.ax = count;
    Succeed(r);
}

void FileTime(Registers& r) {
    FileHandle* f = Handle(r.bx);
    if (!f) return Fail(r, InvalidHandle);
    uint8_t subfunction = uint8_t(r.ax);
    if (subfunction > SetSubfunction) return Fail(r, InvalidFunction);
    struct stat st {};
    if (stat(f->hostPath, &st) != 0) return Fail(r, AccessDenied);
    if (subfunction == GetSubfunction) {
        DosTime(st.st_mtime, r.cx, r.dx);
        return Succeed(r);
    }
    struct timespec times[2] = {{0, UTIME_OMIT}, {HostTime(r.cx, r.dx), 0}};
    if (utimensat(AT_FDCWD, f->hostPath, times, 0) != 0) return Fail(r, AccessDenied);
    Succeed(r);
}

void SeekFile(Registers& r) {
    FileHandle* f = Handle(r.bx);
    if (!f) return Fail(r, InvalidHandle);
    uint8_t method = uint8_t(r.ax);
    uint32_t offset = uint32_t(r.cx) << 16 | r.dx;
    const uint32_t bases[] = {0, f->position, SizeOf(*f)};
    if (method >= sizeof bases / sizeof bases[0]) return Fail(r, InvalidFunction);
    f->position = bases[method] + offset;
    r.dx = uint16_t(f->position >> 16);
    r.ax = uint16_t(f->position);
    Succeed(r);
}

}  // namespace sim
