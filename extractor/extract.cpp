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
constexpr uint16_t BufferSize = 4096;
OVER_WORK_AREA uint8_t buffer[BufferSize];
Inflater inflater;

constexpr uint16_t LongestName = LongestPath + 1;   // a folder's name ends in its separator
constexpr uint8_t KeptAttributes = ReadOnlyFile | HiddenFile | SystemFile | ArchiveFile;

uint16_t archive;     // the handle on our own file
EndRecord directory;

bool ReadAt(uint32_t position, void* to, uint16_t count) {
    uint32_t at;
    uint16_t read;
    return SeekFile(archive, position, at) && ReadFile(archive, to, count, read) && read == count;
}

// By RecordCheck.
const Failure RecordFailures[] = {Extracted, Damaged, TooLarge};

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

// Puts the whole file into the place of its name. DOS renames over no file, so an earlier file there
// (read-only ones too) moves aside first and goes only once the new one is in; whatever fails on the
// way, the earlier file is back in its place as it was and the new one is gone.
Failure Replace(const char* temporary, const char* aside, const char* path, uint8_t attributes) {
    uint8_t earlier;
    bool hadEarlier = GetFileAttributes(path, earlier);
    if (hadEarlier && ((earlier & DirectoryFile) || !(SetFileAttributes(path, 0) && RenameFile(path, aside)))) {
        SetFileAttributes(path, earlier);
        DeleteFile(temporary);
        return CannotCreate;
    }
    if (!RenameFile(temporary, path)) {
        DeleteFile(temporary);
        if (hadEarlier && RenameFile(aside, path)) SetFileAttributes(path, earlier);
        return CannotCreate;
    }
    if (hadEarlier) DeleteFile(aside);
    if (attributes & ~ArchiveFile) SetFileAttributes(path, attributes);
    return Extracted;
}

Failure ExtractFile(const EntryRecord& entry, char* path, uint16_t length) {
    uint8_t* local = buffer;
    uint32_t dataStart;
    if (!ReadAt(entry.localHeader, local, zip::LocalHeaderSize) || !LocalDataStart(local, entry.localHeader, dataStart) ||
        dataStart > directory.directoryStart || entry.packedSize > directory.directoryStart - dataStart)
        return Damaged;
    uint16_t folderEnd = length;
    while (folderEnd > 0 && path[folderEnd] != '\\') --folderEnd;
    MakeFolders(path, folderEnd);
    if (IsDeviceName(path)) return DeviceName;   // an installed driver's, which the list of names cannot know
    uint16_t nameStart = folderEnd > 0 ? uint16_t(folderEnd + 1) : 0;
    if (IsExtractorsOwnName(path + nameStart)) return CannotCreate;
    static_assert(sizeof AsideName == sizeof TemporaryName, "both made by one loop");
    char temporary[LongestPath + sizeof TemporaryName], aside[LongestPath + sizeof AsideName];
    for (uint16_t i = 0; i < nameStart; ++i) temporary[i] = aside[i] = path[i];
    for (uint16_t i = 0; i < sizeof TemporaryName; ++i) temporary[nameStart + i] = TemporaryName[i], aside[nameStart + i] = AsideName[i];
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
    return whole ? Replace(temporary, aside, path, entry.attributes & KeptAttributes) : Extracted;
}

// By NameProblem.
const Failure NameFailures[] = {Extracted, NoDosName, OutsideName, OutsideName, OutsideName, NoDosName, DeviceName, NoDosName};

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
    if (unpackable != EntrySupported) return unpackable == EntryEncrypted ? Encrypted : Unsupported;
    if (path[0] == 0) return Extracted;   // "./": the current directory itself
    uint16_t length = 0;
    while (path[length]) ++length;
    if (!isDirectory) return ExtractFile(entry, path, length);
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

// A release's first disk starts it here, and what an earlier one left no longer counts; a later disk
// must follow a first disk of its own release.
Failure JoinRelease(const ReleaseMark& release) {
    if (release.first) {
        DeleteFile(ReleaseRecord);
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

// The first disk leaves the release's identity for the later ones; the last takes it away.
bool LeaveRelease(const ReleaseMark& release) {
    if (release.last) {
        DeleteFile(ReleaseRecord);
        return true;
    }
    if (!release.first) return true;
    uint16_t file;
    if (!CreateFile(ReleaseRecord, 0, file)) return false;
    bool written = WriteFile(file, release.identity, sizeof release.identity);
    return CloseFile(file) && written;
}

// The end record lies within the last 22 + 65,535 bytes (its comment may be that long): they are
// read from the back a buffer at a time, each step overlapping the one before by a record's size
// less a byte so that a record across their border is seen whole. Once found, it is read again
// with the Zip64 records that may lie in front of it.
Failure FindEnd(uint32_t size) {
    constexpr uint32_t Span = uint32_t(zip::EndRecordSize) + 0xFFFF;
    static_assert(Span > 0xFFFF, "formed in 32 bits, whatever an int holds");
    uint32_t lowest = size > Span ? size - Span : 0, end = size;
    for (;;) {
        uint32_t start = end - lowest > BufferSize ? end - BufferSize : lowest;
        if (!ReadAt(start, buffer, uint16_t(end - start))) return Damaged;
        int32_t found = FindEndRecord(buffer, uint16_t(end - start), start, size);
        if (found >= 0) {
            uint32_t record = start + uint32_t(found);
            uint16_t before = record < Zip64EndRecords ? uint16_t(record) : Zip64EndRecords;
            if (!ReadAt(record - before, buffer, uint16_t(before + zip::EndRecordSize))) return Damaged;
            return RecordFailures[ReadEndRecords(buffer, before, record, directory)];
        }
        if (start == lowest || end - start < zip::EndRecordSize) return Damaged;
        end = start + zip::EndRecordSize - 1;
    }
}

Failure ExtractAll(const char* path, char (&shown)[LongestShownName + 1]) {
    uint32_t size, at;
    if (!FileSize(archive, size)) return Damaged;
    Failure failure = FindEnd(size);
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

Failure ExtractArchive(const char* path, char (&entry)[LongestShownName + 1]) {
    entry[0] = 0;
    if (!OpenFile(path, ReadAccess | DenyWrite | NotInherited, archive)) return CannotOpen;
    Failure failure = ExtractAll(path, entry);
    CloseFile(archive);
    return failure;
}
