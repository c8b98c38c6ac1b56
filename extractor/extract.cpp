// extract.cpp: unpacks the ZIP behind the extractor's own file into the current directory: walks
// the central directory, makes the folders, writes each file through the inflater beside its
// place, checks its CRC-32, gives it its date, time and attributes and only then puts it in its
// place; a split file's parts join on the disk, a release's disks only with their own.
#include "extractor/extractor.h"
#include "extractor/zip_format.h"
#include "runtime/runtime.h"

namespace {

// One read from the floppy; also where the end record is sought. It holds nothing across a call
// of a service that uses the work area (the program's path is read before the archive is opened).
constexpr uint16_t BufferSize = RecordBufferSize;
OVER_WORK_AREA uint8_t buffer[BufferSize];
Inflater inflater;

constexpr uint16_t LongestName = LongestPath + 1;   // a folder's name ends in its separator
constexpr uint8_t KeptAttributes = ReadOnlyFile | HiddenFile | SystemFile | ArchiveFile;

uint16_t archive;     // the handle on our own file
EndRecord directory;
uint16_t refusedMethod;   // that of the entry refused as Unsupported

bool ReadAt(uint32_t position, void* to, uint16_t count) {
    uint32_t at;
    uint16_t read;
    return SeekFile(archive, position, at) && ReadFile(archive, to, count, read) && read == count;
}

// By RecordCheck.
const Failure RecordFailures[] = {Extracted, Damaged, TooLarge, SplitPart};

// The central directory entry at `position`, its extra fields read and its local header placed.
Failure ReadEntry(uint32_t position, EntryRecord& entry) {
    uint8_t* header = buffer;   // as every fixed record is read, to spare the stack
    if (!ReadAt(position, header, zip::CentralHeaderSize) || !ReadEntryRecord(header, entry)) return Damaged;
    return RecordFailures[ReadExtraFields(ReadAt, position + zip::CentralHeaderSize + entry.nameLength, entry.extraLength, directory.base, entry)];
}

// One entry's trip from the archive to its file.
struct Transfer {
    uint32_t left;   // packed bytes still to read
    uint32_t room;   // bytes the entry may still write
    uint32_t crc;
    uint16_t file;
    bool diskFull;
};

uint16_t Fetch(void* context, const uint8_t*& bytes) {
    Transfer& t = *static_cast<Transfer*>(context);
    uint16_t count = t.left < BufferSize ? uint16_t(t.left) : BufferSize, read;
    if (count == 0 || !ReadFile(archive, buffer, count, read)) return 0;
    t.left -= read;
    bytes = buffer;
    return read;
}

bool Put(void* context, const uint8_t* bytes, uint16_t count) {
    Transfer& t = *static_cast<Transfer*>(context);
    if (count > t.room) return false;
    if (!WriteFile(t.file, bytes, count)) return !(t.diskFull = true);
    t.room -= count;
    t.crc = UpdateCrc(t.crc, bytes, count);
    return true;
}

// A stored entry: its bytes as they are.
bool Copy(Transfer& t) {
    const uint8_t* bytes;
    while (t.left > 0) {
        uint16_t count = Fetch(&t, bytes);
        if (count == 0 || !Put(&t, bytes, count)) return false;
    }
    return true;
}

// Makes each folder of `path` up to character `end`; one that exists is fine, and one that cannot
// be made shows when its file cannot be created.
void MakeFolders(char* path, uint16_t end) {
    for (uint16_t i = 1; i <= end; ++i) {
        if (i < end && path[i] != '\\') continue;
        char kept = path[i];
        path[i] = 0;
        MakeDir(Text(path));
        path[i] = kept;
    }
}

// The line of each entry, as the archivers users know print it.
void Report(const char* verb, const char* path) {
    PrintText(Text(verb));
    PrintLine(Text(path));
}

// A whole file or a first part starts the temporary file afresh; a later part opens the one its
// earlier parts made, which must hold exactly their bytes: their size, and their CRC-32 read back.
Failure Open(const EntryRecord& entry, const char* temporary, uint16_t& file) {
    if (entry.partOffset == 0) return CreateFile(temporary, 0, file) ? Extracted : CannotCreate;
    if (!OpenFile(temporary, ReadWriteAccess | DenyReadWrite | NotInherited, file)) return StartMissing;
    uint32_t size, at, crc = 0;
    bool same = FileSize(file, size) && size == entry.partOffset && SeekFile(file, 0, at);
    for (uint32_t left = size; same && left > 0;) {
        uint16_t count = left < BufferSize ? uint16_t(left) : BufferSize, read;
        same = ReadFile(file, buffer, count, read) && read == count;
        crc = UpdateCrc(crc, buffer, count);
        left -= count;
    }
    if (same && crc == entry.startCrc) return Extracted;
    CloseFile(file);
    return StartMissing;
}

Failure Write(const EntryRecord& entry, uint32_t dataStart, uint16_t file) {
    Transfer t{entry.packedSize, entry.size, entry.startCrc, file, false};
    uint32_t at;
    if (!SeekFile(archive, dataStart, at)) return Damaged;
    bool complete;
    if (entry.method == zip::MethodStored) {
        complete = Copy(t);
    } else {
        InflateIo io{&t, Fetch, Put};
        EmptyTextSpace();   // no text is held: none is kept over the tables' bytes that inflating overwrites
        complete = inflater.Inflate(io) == Inflated;
    }
    if (t.diskFull) return DiskFull;
    if (!complete || t.room != 0) return Damaged;
    return t.crc == entry.crc ? Extracted : CrcMismatch;
}

// The earlier file of a name waits under its own name in a folder of the aside name beside it
// while the new file moves in, so that a run stopped on the way (Ctrl-Break, a reset) leaves it
// where the next run knows whose it is. `aside` holds that folder's path, `end` long, with room
// behind it for a backslash and a name; this puts them there.
const char* InAside(char* aside, uint16_t end, const char* name) {
    aside[end] = '\\';
    for (uint16_t i = 0; (aside[end + 1 + i] = name[i]) != 0; ++i) {
    }
    return aside;
}

const char* AsideFolder(char* aside, uint16_t end) {
    aside[end] = 0;
    return aside;
}

// What a stopped run left in the aside folder beside `path`, sorted out before anything is written
// there: an earlier file goes back to its name where that is free (it is the only copy: the
// product's file never took its place) and is removed where the product's file has arrived; then
// the folder goes.
void PutBackAside(char* aside, uint16_t end, const char* path, uint16_t nameStart) {
    DirectoryEntry found;
    // Each file found leaves the folder, so each search finds the next; one that stays ends it.
    while (FindFirst(Text(InAside(aside, end, "*.*")), HiddenFile | SystemFile, found)) {
        const char* name = reinterpret_cast<const char*>(found.name);
        char back[LongestPath + sizeof found.name];
        for (uint16_t i = 0; i < nameStart; ++i) back[i] = path[i];
        for (uint16_t i = 0; (back[nameStart + i] = name[i]) != 0; ++i) {
        }
        InAside(aside, end, name);
        uint8_t there;
        bool gone = GetFileAttributes(back, there) ? SetFileAttributes(aside, 0) && DeleteFile(aside) : RenameFile(aside, back);
        if (!gone) break;
    }
    RemoveDir(AsideFolder(aside, end));
}

// Puts the whole file into the place of its name. DOS renames over no file, so an earlier file there
// (read-only ones too) moves aside first and goes only once the new one is in; whatever fails on the
// way, the earlier file is back in its place as it was and the new one is gone.
Failure Replace(const char* temporary, char* aside, uint16_t end, const char* path, uint16_t nameStart, uint8_t attributes) {
    uint8_t earlier, kind;
    bool hadEarlier = GetFileAttributes(path, earlier);
    if (hadEarlier) {
        // What stands there still once PutBackAside has been is no folder of ours.
        Failure refused = earlier & DirectoryFile ? CannotCreate : GetFileAttributes(AsideFolder(aside, end), kind) ? AsideInTheWay : Extracted;
        if (refused != Extracted) {
            DeleteFile(temporary);
            return refused;
        }
        MakeDir(Text(AsideFolder(aside, end)));
        if (!(SetFileAttributes(path, 0) && RenameFile(path, InAside(aside, end, path + nameStart)))) {
            SetFileAttributes(path, earlier);
            RemoveDir(AsideFolder(aside, end));
            DeleteFile(temporary);
            return CannotCreate;
        }
    }
    if (!RenameFile(temporary, path)) {
        DeleteFile(temporary);
        if (hadEarlier && RenameFile(aside, path)) SetFileAttributes(path, earlier);
        RemoveDir(AsideFolder(aside, end));
        return CannotCreate;
    }
    if (hadEarlier) {
        DeleteFile(aside);
        RemoveDir(AsideFolder(aside, end));
    }
    if (attributes & ~ArchiveFile) SetFileAttributes(path, attributes);
    return Extracted;
}

// The temporary file that holds the earlier parts of the file being joined when the disk ends;
// empty when the disk ends with a whole file. The release's record names it for the disks after.
char joining[LongestPath + sizeof TemporaryName];

Failure ExtractFile(const EntryRecord& entry, char* path, uint16_t length) {
    uint8_t* local = buffer;
    uint32_t dataStart;
    if (!ReadAt(entry.localHeader, local, zip::LocalHeaderSize) || !LocalDataStart(local, entry.localHeader, dataStart) ||
        dataStart > directory.directoryStart || entry.packedSize > directory.directoryStart - dataStart)
        return Damaged;
    if (InExtractorsOwnPlace(path)) return CannotCreate;
    uint16_t folderEnd = length;
    while (folderEnd > 0 && path[folderEnd] != '\\') --folderEnd;
    MakeFolders(path, folderEnd);
    if (IsDeviceName(path)) return DeviceName;   // an installed driver's, which the list of names cannot know
    uint16_t nameStart = folderEnd > 0 ? uint16_t(folderEnd + 1) : 0;
    static_assert(sizeof AsideName == sizeof TemporaryName, "both made by one loop");
    // The aside folder with a backslash and a name behind it: the file's, or one found in the folder.
    char temporary[LongestPath + sizeof TemporaryName], aside[LongestPath + sizeof AsideName + 1 + sizeof DirectoryEntry::name];
    for (uint16_t i = 0; i < nameStart; ++i) temporary[i] = aside[i] = path[i];
    for (uint16_t i = 0; i < sizeof TemporaryName; ++i) temporary[nameStart + i] = TemporaryName[i], aside[nameStart + i] = AsideName[i];
    uint16_t asideEnd = uint16_t(nameStart + sizeof AsideName - 1);
    uint8_t kind;
    if (GetFileAttributes(aside, kind) && (kind & DirectoryFile)) PutBackAside(aside, asideEnd, path, nameStart);
    uint16_t file;
    Failure failure = Open(entry, temporary, file);
    if (failure != Extracted) return failure;
    Report(entry.partOffset > 0 ? " continuing: " : entry.method == zip::MethodStored ? " extracting: " : "  inflating: ", path);
    failure = Write(entry, dataStart, file);
    bool whole = !entry.isPart || entry.partOffset + entry.size == entry.wholeSize;
    if (failure == Extracted && whole) SetFileTime(file, entry.time, entry.date);
    uint32_t at;
    // A later part that failed leaves its earlier parts' bytes, for the disk's next try.
    if (failure != Extracted && entry.partOffset > 0 && SeekFile(file, entry.partOffset, at)) WriteFile(file, buffer, 0);
    CloseFile(file);
    if (failure != Extracted) {
        if (entry.partOffset == 0) DeleteFile(temporary);   // a partial or damaged file is no file of the product
        return failure;
    }
    uint16_t i = 0;
    for (const char* kept = whole ? "" : temporary; (joining[i] = kept[i]) != 0; ++i) {
    }
    return whole ? Replace(temporary, aside, asideEnd, path, nameStart, entry.attributes & KeptAttributes) : Extracted;
}

// By NameProblem.
const Failure NameFailures[] = {Extracted, NoDosName, OutsideName, OutsideName, OutsideName, NoDosName, DeviceName, NoDosName};

// By EntryProblem: a stored entry whose two sizes differ does not hold together.
const Failure ProblemFailures[] = {Extracted, Encrypted, Unsupported, Damaged};

// The stored name as failure messages show it: cut to fit, control bytes as '?'.
void Show(const uint8_t* name, uint16_t length, char (&shown)[LongestShownName + 1]) {
    if (length > LongestShownName) length = LongestShownName;
    for (uint16_t i = 0; i < length; ++i) shown[i] = name[i] < 0x20 ? '?' : char(name[i]);
    shown[length] = 0;
}

// The central directory entry at `position`, which moves on to the next one.
Failure ExtractEntry(uint32_t& position, char (&shown)[LongestShownName + 1]) {
    EntryRecord entry;
    shown[0] = 0;
    Failure failure = ReadEntry(position, entry);
    if (failure != Extracted) return failure;
    // The stored name is read where it is then shown from, which spares the stack a copy.
    static_assert(sizeof shown >= LongestName + 1, "the stored name fits where it is shown");
    uint8_t* name = reinterpret_cast<uint8_t*>(shown);
    uint16_t nameLength = entry.nameLength <= LongestName ? entry.nameLength : LongestName + 1;   // too long either way
    uint32_t at = position + zip::CentralHeaderSize;
    if (!ReadAt(at, name, nameLength)) {
        shown[0] = 0;
        return Damaged;
    }
    position = at + entry.nameLength + entry.extraLength + entry.commentLength;
    char path[LongestPath + 1];
    bool isDirectory;
    NameProblem problem = DosPathOf(name, nameLength, path, isDirectory);
    Show(name, nameLength, shown);
    if (problem != NameAccepted) return NameFailures[problem];
    EntryProblem unpackable = ProblemOf(entry);
    refusedMethod = entry.method;
    if (unpackable != EntrySupported) return ProblemFailures[unpackable];
    if (path[0] == 0) return Extracted;   // "./": the current directory itself
    uint16_t length = 0;
    while (path[length]) ++length;
    if (!isDirectory) return ExtractFile(entry, path, length);
    if (InExtractorsOwnPlace(path)) return CannotCreate;
    Report("   creating: ", path);
    MakeFolders(path, length);
    DirectoryEntry found;
    return FindFirst(Text(path), DirectoryFile | HiddenFile | SystemFile, found) && (found.attributes & DirectoryFile) ? Extracted : CannotCreate;
}

// The central directory holds exactly the entries its end record counts, in exactly the bytes it
// gives, and each entry's local header lies before it: records that disagree are damage, and
// values too wide to hold are refused, found before anything is written.
Failure DirectoryAgrees() {
    uint32_t at = directory.directoryStart, end = at + directory.directorySize;
    for (uint16_t i = 0; i < directory.entries; ++i) {
        EntryRecord entry;
        if (end - at < zip::CentralHeaderSize) return Damaged;
        Failure failure = ReadEntry(at, entry);
        if (failure != Extracted) return failure;
        if (entry.localHeader >= directory.directoryStart) return Damaged;
        at += uint32_t(zip::CentralHeaderSize) + entry.nameLength + entry.extraLength + entry.commentLength;
        if (at > end) return Damaged;
    }
    return at == end ? Extracted : Damaged;
}

// Shows `path` as the name a failure struck.
void ShowPath(const char* path, char (&shown)[LongestShownName + 1]) {
    uint16_t length = 0;
    while (path[length]) ++length;
    Show(reinterpret_cast<const uint8_t*>(path), length, shown);
}

// Whether the `length` bytes at `name` name a temporary file of the extractor's below the current
// directory, as the record holds it: no drive, no root, no step up, the temporary's name last.
bool OwnTemporary(const char* name, uint16_t length) {
    constexpr uint16_t NameLength = sizeof TemporaryName - 1;
    if (length < NameLength || name[0] == '\\') return false;
    for (uint16_t i = 0; i < length; ++i)
        if (name[i] == ':' || name[i] == '/' || name[i] == 0 || (name[i] == '.' && i + 1 < length && name[i + 1] == '.')) return false;
    const char* own = name + (length - NameLength);
    bool named = own == name || own[-1] == '\\';
    for (uint16_t i = 0; named && i < NameLength; ++i) named = own[i] == TemporaryName[i];
    return named;
}

// A first disk starts its release afresh: the file an abandoned run of a release was joining,
// which the record names, is no one's, and the record goes.
void ForgetAbandonedRelease() {
    constexpr uint16_t Kept = zip::release::IdentityLength;
    char record[Kept + LongestPath + sizeof TemporaryName];
    uint16_t file, read = 0;
    if (!OpenFile(ReleaseRecord, ReadAccess | NotInherited, file)) return;
    bool got = ReadFile(file, record, sizeof record - 1, read);
    CloseFile(file);
    DeleteFile(ReleaseRecord);
    record[read] = 0;
    if (got && read > Kept && OwnTemporary(record + Kept, uint16_t(read - Kept))) DeleteFile(record + Kept);
}

// A later disk must follow a first disk of its own release.
Failure JoinRelease(const ReleaseMark& release) {
    if (release.first) {
        ForgetAbandonedRelease();
        return Extracted;
    }
    uint8_t kept[sizeof release.identity];
    uint16_t file, read;
    if (!OpenFile(ReleaseRecord, ReadAccess | NotInherited, file)) return StartMissing;
    bool same = ReadFile(file, kept, sizeof kept, read) && read == sizeof kept;
    for (uint16_t i = 0; same && i < sizeof kept; ++i) same = kept[i] == release.identity[i];
    CloseFile(file);
    return same ? Extracted : OtherRelease;
}

// Each disk but the last leaves the release's identity for the next, with the file being joined;
// the last takes the record away.
bool LeaveRelease(const ReleaseMark& release) {
    if (release.last) {
        DeleteFile(ReleaseRecord);
        return true;
    }
    uint16_t file, length = 0;
    while (joining[length]) ++length;
    if (!CreateFile(ReleaseRecord, 0, file)) return false;
    bool written = WriteFile(file, release.identity, sizeof release.identity) && WriteFile(file, joining, length);
    return CloseFile(file) && written;
}

Failure ExtractAll(const char* path, char (&shown)[LongestShownName + 1]) {
    uint32_t size, at;
    if (!FileSize(archive, size)) return Damaged;
    Failure failure = RecordFailures[FindEndRecords(ReadAt, size, buffer, directory)];
    if (failure == SplitPart) ShowPath(path, shown);
    if (failure == Extracted) failure = DirectoryAgrees();
    if (failure != Extracted) return failure;
    ReleaseMark release;
    bool ofRelease = directory.commentLength <= BufferSize && ReadAt(directory.commentStart, buffer, directory.commentLength) &&
                     ReadReleaseMark(buffer, directory.commentLength, release);
    failure = ofRelease ? JoinRelease(release) : Extracted;
    if (failure != Extracted) {
        ShowPath(path, shown);
        return failure;
    }
    at = directory.directoryStart;
    for (uint16_t i = 0; i < directory.entries; ++i) {
        failure = ExtractEntry(at, shown);
        if (failure != Extracted) return failure;
    }
    shown[0] = 0;
    if (ofRelease && !LeaveRelease(release)) {
        ShowPath(ReleaseRecord, shown);
        return CannotCreate;
    }
    return Extracted;
}

// The program's texts, messages and entry names printed and released at once, lie in the table
// bytes of the inflater, which hold nothing between its calls: no text is held while an entry is
// written, and the space starts afresh before each.
constexpr uint16_t TextBytes = 512, TextSlots = 8;
static_assert(TextBytes <= Inflater::BetweenCallsSize, "the texts fit the tables' bytes");
TextSlot textSlots[1 + TextSlots];

}  // namespace

const TextSpace ProgramTextSpace = {inflater.betweenCalls, TextBytes, textSlots, TextSlots};

Failure ExtractArchive(const char* path, char (&entry)[LongestShownName + 1], uint16_t& method) {
    entry[0] = 0;
    if (!OpenFile(path, ReadAccess | DenyWrite | NotInherited, archive)) return CannotOpen;
    Failure failure = ExtractAll(path, entry);
    method = refusedMethod;
    CloseFile(archive);
    return failure;
}
