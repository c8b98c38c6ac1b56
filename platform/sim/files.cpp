// files.cpp: the simulated DOS's file handles on the drives' host folders, with the guard that
// counts every file write the guest's rule does not allow; and the calls by name: delete,
// attributes and rename; and the devices. Of the attributes a host file keeps read-only, as its
// mode; the hidden and system bits are kept beside it, in the machine's table.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "platform/sim/services.h"

namespace sim {
namespace {

constexpr uint16_t HandleCount = sizeof State::files / sizeof State::files[0];

// The host file behind each handle, kept open from the DOS open to the DOS close. Host descriptors
// belong to the process that opened them, so they live here and not in the shared State.
int descriptors[HandleCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

enum : uint16_t {
    InvalidFunction = 1,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    InvalidAccess = 12,
    InvalidDrive = 15,
    NotSameDevice = 17,
    ReadFault = 30,
};

enum : uint8_t { ReadAccess, WriteAccess, ReadWriteAccess };
enum : uint8_t { GetSubfunction, SetSubfunction };
constexpr uint8_t ReadOnlyAttribute = 0x01, HiddenBits = 0x06, ArchiveAttribute = 0x20;
constexpr uint8_t CreatableAttributes = 0x27;   // read-only, hidden, system, archive
constexpr uint16_t DeviceWord = 0x80;           // IOCTL 4400h: bit 7, a device; a file's word holds its drive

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
    if (number < FirstFileHandle || number >= FirstFileHandle + HandleCount) return nullptr;
    FileHandle& f = Machine().files[number - FirstFileHandle];
    return f.open ? &f : nullptr;
}

int Descriptor(const FileHandle& f) {
    if (f.device) Abort("reads and writes of a device are not simulated: " + std::string(f.dosPath));
    int fd = descriptors[&f - Machine().files];
    if (fd < 0) Abort("a file handle opened by another run");
    return fd;
}

uint32_t SizeOf(const FileHandle& f) {
    struct stat st {};
    return fstat(Descriptor(f), &st) == 0 ? uint32_t(st.st_size) : 0;
}

// Counts a write the guest may not make.
void Guard(const FileWrite& write) {
    const Guest::Rule& mayWrite = NextRun().guest.mayWrite;
    if (!mayWrite || !mayWrite(write)) ++Machine().strayFileWrites;
}

bool ReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// The file DS:DX names up to its 00h: its full DOS path, and its host path ("" when its drive does
// not exist).
struct Name {
    std::string dos, host;
};
Name Named(const Registers& r) {
    std::string name = ReadZ(r.ds, r.dx);
    return {FullDosPath(name), HostPath(name)};
}

// Why DOS would not find `host`: its folder is there or not. 0 when it exists, `st` filled.
uint16_t Missing(const std::string& host, struct stat& st) {
    if (host.empty()) return PathNotFound;
    if (stat(host.c_str(), &st) == 0) return 0;
    std::string folder = host.substr(0, host.rfind('/'));
    return stat(folder.c_str(), &st) == 0 ? FileNotFound : PathNotFound;
}

// A free handle, or nullptr when every one is taken.
FileHandle* FreeHandle() {
    for (FileHandle& f : Machine().files)
        if (!f.open) return &f;
    return nullptr;
}

// Makes `f` the handle of `name` with `access`, and hands its number out.
void Give(Registers& r, FileHandle& f, const Name& name, uint8_t access, bool device) {
    f = FileHandle{};
    f.open = true;
    f.device = device;
    f.access = access;
    std::snprintf(f.hostPath, sizeof f.hostPath, "%s", name.host.c_str());
    std::snprintf(f.dosPath, sizeof f.dosPath, "%s", name.dos.c_str());
    r.ax = uint16_t(FirstFileHandle + (&f - Machine().files));
    Succeed(r);
}

// A new handle on the file with `access`, unless another open of the file denies it.
void HandOut(Registers& r, const Name& name, uint8_t access) {
    if (name.host.size() >= sizeof FileHandle::hostPath || name.dos.size() >= sizeof FileHandle::dosPath)
        Abort("path too long for the simulation: " + name.host);
    for (FileHandle& f : Machine().files)
        if (f.open && name.host == f.hostPath && Conflicts(f.access, access)) return Fail(r, AccessDenied);
    FileHandle* free = FreeHandle();
    if (!free) return Fail(r, TooManyOpenFiles);
    int fd = open(name.host.c_str(), Writes(access) ? O_RDWR : O_RDONLY);
    if (fd < 0) return Fail(r, AccessDenied);
    descriptors[free - Machine().files] = fd;
    Give(r, *free, name, access, false);
}

// A device opens in whatever directory it is named, and no host file stands behind it.
void HandOutDevice(Registers& r, const Name& name, uint8_t access) {
    FileHandle* free = FreeHandle();
    if (!free) return Fail(r, TooManyOpenFiles);
    if (name.dos.size() >= sizeof FileHandle::dosPath) Abort("path too long for the simulation: " + name.dos);
    Give(r, *free, name, access, true);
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

// The table's entry for `host`, made when `make`; nullptr when there is none.
State::HiddenBits* HiddenEntry(const std::string& host, bool make) {
    State& s = Machine();
    if (!s.attributesTaken) {
        s.attributesTaken = true;
        for (const auto& [dosPath, bits] : NextRun().attributes) HiddenEntry(HostPath(dosPath), true)->bits = bits & HiddenBits;
    }
    for (uint32_t i = 0; i < s.attributeCount; ++i)
        if (host == s.attributes[i].hostPath) return &s.attributes[i];
    if (!make) return nullptr;
    if (s.attributeCount >= sizeof s.attributes / sizeof s.attributes[0] || host.size() >= sizeof State::HiddenBits::hostPath)
        Abort("too many hidden or system files for the simulation: " + host);
    State::HiddenBits& entry = s.attributes[s.attributeCount++];
    std::snprintf(entry.hostPath, sizeof entry.hostPath, "%s", host.c_str());
    entry.bits = 0;
    return &entry;
}

void KeepHiddenBits(const std::string& host, uint8_t attributes) {
    State::HiddenBits* entry = HiddenEntry(host, attributes & HiddenBits);
    if (entry) entry->bits = attributes & HiddenBits;
}

// The character devices DOS has of its own, and the version that brought each. A test holds the
// name rule to this list, so it is DOS's, not the rule's.
struct OwnDevice {
    const char* name;
    uint8_t major, minor;
};
constexpr OwnDevice OwnDevices[] = {
    {"CON", 2, 0},  {"AUX", 2, 0},  {"PRN", 2, 0},  {"CLOCK$", 2, 0}, {"NUL", 2, 0},
    {"COM1", 2, 0}, {"COM2", 2, 0}, {"LPT1", 2, 0}, {"LPT2", 2, 0},   {"LPT3", 2, 0},
    {"COM3", 3, 30}, {"COM4", 3, 30},   // the third and fourth serial ports
    {"CONFIG$", 7, 0},                  // MS-DOS 7's (Windows 95's)
};

// The last name of a full DOS path, without its extension.
std::string BaseName(const std::string& dos) {
    std::string name = dos.substr(dos.rfind('\\') + 1);
    return name.substr(0, name.find('.'));
}

}  // namespace

void DosTime(time_t host, uint16_t& time, uint16_t& date) {
    struct tm t {};
    gmtime_r(&host, &t);
    date = uint16_t((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
    time = uint16_t(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
}

uint8_t HiddenBitsOf(const std::string& host) {
    const State::HiddenBits* entry = HiddenEntry(host, false);
    return entry ? entry->bits : 0;
}

std::vector<std::string> DosDevices(uint8_t major, uint8_t minor) {
    std::vector<std::string> devices;
    for (const OwnDevice& d : OwnDevices)
        if (major > d.major || (major == d.major && minor >= d.minor)) devices.emplace_back(d.name);
    return devices;
}

bool IsDevice(const std::string& name) {
    std::vector<std::string> devices = DosDevices(NextRun().dosMajor, NextRun().dosMinor);
    devices.insert(devices.end(), NextRun().drivers.begin(), NextRun().drivers.end());
    for (const std::string& device : devices)
        if (BaseName(name) == device) return true;
    return false;
}

void CloseHostFiles() {
    for (int& fd : descriptors) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

Guest::Rule WritesWithin(uint32_t offset, uint32_t count) {
    return [offset, count](const FileWrite& w) {
        return w.count > 0 && w.offset >= offset && uint64_t(w.offset) + w.count <= uint64_t(offset) + count;
    };
}

void OpenFile(Registers& r) {
    uint8_t access = uint8_t(r.ax);
    if ((access & 7) > ReadWriteAccess || SharingOf(access) >= SharingModeCount) return Fail(r, InvalidAccess);
    Name name = Named(r);
    if (IsDevice(name.dos)) return HandOutDevice(r, name, access);
    struct stat st {};
    if (uint16_t missing = Missing(name.host, st)) return Fail(r, missing);
    if (S_ISDIR(st.st_mode) || (ReadOnly(st) && Writes(access))) return Fail(r, AccessDenied);
    HandOut(r, name, access);
}

// Makes the file empty, or a new one, and opens it for reading and writing. Emptying a file is
// cutting it at 0, which the guest's rule must allow.
void CreateFile(Registers& r) {
    Name name = Named(r);
    if (IsDevice(name.dos)) return HandOutDevice(r, name, ReadWriteAccess);
    struct stat st {};
    uint16_t missing = Missing(name.host, st);
    if (missing == PathNotFound) return Fail(r, PathNotFound);
    if (!missing && (S_ISDIR(st.st_mode) || ReadOnly(st))) return Fail(r, AccessDenied);
    if (!missing && st.st_size > 0) Guard({name.dos, uint32_t(st.st_size), 0, 0});
    int fd = open(name.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return Fail(r, AccessDenied);
    close(fd);
    uint8_t attributes = uint8_t(r.cx);
    HandOut(r, name, ReadWriteAccess);
    if (r.carry) return;
    KeepReadOnly(name.host, attributes & ReadOnlyAttribute);
    KeepHiddenBits(name.host, attributes);
}

void DeleteFile(Registers& r) {
    std::string host = Named(r).host;
    struct stat st {};
    if (uint16_t missing = Missing(host, st)) return Fail(r, missing);
    if (S_ISDIR(st.st_mode) || ReadOnly(st) || unlink(host.c_str()) != 0) return Fail(r, AccessDenied);
    KeepHiddenBits(host, 0);
    Succeed(r);
}

// DS:DX to ES:DI, as DOS renames a file: on one drive, into a folder that exists, never over an
// existing name; the file must be there. The guest's rule must allow both names a cut at 0, as it
// does a file it empties.
void RenameFile(Registers& r) {
    std::string name = ReadZ(r.es, r.di);
    Name from = Named(r), to = {FullDosPath(name), HostPath(name)};
    struct stat st {}, there {};
    if (IsDevice(from.dos) || IsDevice(to.dos)) return Fail(r, AccessDenied);
    if (uint16_t missing = Missing(from.host, st)) return Fail(r, missing);
    if (S_ISDIR(st.st_mode)) return Fail(r, AccessDenied);
    if (to.dos.empty() || to.dos[0] != from.dos[0]) return Fail(r, NotSameDevice);
    uint16_t target = Missing(to.host, there);
    if (target != FileNotFound) return Fail(r, target == PathNotFound ? PathNotFound : AccessDenied);
    Guard({from.dos, uint32_t(st.st_size), 0, 0});
    Guard({to.dos, 0, 0, 0});
    if (rename(from.host.c_str(), to.host.c_str()) != 0) return Fail(r, AccessDenied);
    uint8_t hidden = HiddenBitsOf(from.host);
    KeepHiddenBits(from.host, 0);
    KeepHiddenBits(to.host, hidden);
    Succeed(r);
}

void FileAttributes(Registers& r) {
    uint8_t subfunction = uint8_t(r.ax);
    if (subfunction > SetSubfunction) return Fail(r, InvalidFunction);
    std::string host = Named(r).host;
    struct stat st {};
    if (uint16_t missing = Missing(host, st)) return Fail(r, missing);
    if (subfunction == GetSubfunction) {
        r.cx = uint16_t((S_ISDIR(st.st_mode) ? 0x10 : ArchiveAttribute) | (ReadOnly(st) ? ReadOnlyAttribute : 0) |
                        HiddenBitsOf(host));
        return Succeed(r);
    }
    if (r.cx & ~CreatableAttributes) return Fail(r, AccessDenied);
    KeepReadOnly(host, r.cx & ReadOnlyAttribute);
    KeepHiddenBits(host, uint8_t(r.cx));
    Succeed(r);
}

void CloseFile(Registers& r) {
    FileHandle* f = Handle(r.bx);
    if (!f) return Fail(r, InvalidHandle);
    if (!f->device) close(Descriptor(*f));
    descriptors[f - Machine().files] = -1;
    f->open = false;
    Succeed(r);
}

void ReadFile(Registers& r) {
    FileHandle* f = Handle(r.bx);
    if (!f) return Fail(r, InvalidHandle);
    if (!Reads(f->access)) return Fail(r, AccessDenied);
    ssize_t n = r.cx ? pread(Descriptor(*f), Reach(r.ds, r.dx, r.cx), r.cx, off_t(f->position)) : 0;
    if (n < 0) return Fail(r, ReadFault);
    f->position += uint32_t(n);
    r.ax = uint16_t(n);
    Succeed(r);
}

// A count of 0 cuts the file at the position, as DOS does. A drive that keeps no writes takes
// every one.
void WriteFile(Registers& r) {
    FileHandle* f = Handle(r.bx);
    if (!f) return Fail(r, InvalidHandle);
    if (!Writes(f->access)) return Fail(r, AccessDenied);
    Guard({f->dosPath, SizeOf(*f), f->position, r.cx});
    int fd = Descriptor(*f);
    auto drive = NextRun().drives.find(f->dosPath[0]);
    bool kept = drive == NextRun().drives.end() || drive->second.keepsWrites;
    bool done = !kept || (r.cx == 0 ? ftruncate(fd, off_t(f->position)) == 0
                                    : pwrite(fd, Reach(r.ds, r.dx, r.cx), r.cx, off_t(f->position)) == ssize_t(r.cx));
    if (!done) return Fail(r, AccessDenied);
    f->position += r.cx;
    r.ax = r.cx;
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

// 4408h: BL the drive (0 current, 1 A:); AX 0 for a removable disk, 1 for a fixed one. DOS 2
// has no such call.
static void RemovableMedia(Registers& r) {
    if (NextRun().dosMajor < 3) return Fail(r, InvalidFunction);
    uint8_t number = uint8_t(r.bx);
    char letter = char(number == 0 ? 'A' + Machine().currentDrive : 'A' + number - 1);
    auto drive = NextRun().drives.find(letter);
    if (number > 26 || drive == NextRun().drives.end()) return Fail(r, InvalidDrive);
    r.ax = drive->second.removable ? 0 : 1;
    Succeed(r);
}

// 44h with AL=00h: BX the handle; DX its device word. Handles below the files' are the standard
// devices. With AL=08h, RemovableMedia.
void DeviceControl(Registers& r) {
    constexpr uint8_t DeviceWordOf = 0x00, Removable = 0x08;
    if (uint8_t(r.ax) == Removable) return RemovableMedia(r);
    if (uint8_t(r.ax) != DeviceWordOf) Abort("INT 21h 44h is simulated only as 4400h and 4408h");
    if (r.bx < FirstFileHandle) {
        r.dx = DeviceWord;
        return Succeed(r);
    }
    FileHandle* f = Handle(r.bx);
    if (!f) return Fail(r, InvalidHandle);
    r.dx = f->device ? DeviceWord : uint16_t(f->dosPath[0] - 'A');
    Succeed(r);
}

}  // namespace sim
