// arrival.cpp: which disk of the release a copy's disk is (its label, or what it would replace),
// whether each of its files arrived, and whether a directory changed at all.
#include "installer/installer.h"

const char NotThisDisk[] = "This is not DISK ";   // the number and a dot follow
const char EmptyDisk[] = "This disk holds no files.";
const char TooManyFiles[] = "Too many files to tell the disks apart.";

namespace {

constexpr uint16_t HashBytes = 4;
constexpr uint8_t AnyFile = HiddenFile | SystemFile;

// The first disk's label without its closing "1", when it is one of a numbered set (qxconf gives
// disk n the label and n); otherwise the release carries no labels that tell its disks apart.
bool labelled;
Text releaseLabel;
// A 32-bit hash of the name of each file a disk of this run brought, where no label tells the
// disks apart: a later disk that would replace one of them is not the next disk.
Text brought;
uint16_t filesOnDisk;   // of the disk last looked at
// The entry each search here fills, kept off the stack: the searches are a run's deepest calls,
// and none of them runs inside another's use of it.
DirectoryEntry searched;

Text AllIn(const Text& directory) { return Concat(directory, "*.*"); }

// The label of the drive `directory` lies on, its blanks left out: DOS names it in a search as a
// file, with a dot behind its first 8 characters, which MS-DOS takes the blanks from, DOSBox 0.74
// not, and DOSBox-X leaves out. Looked for while no other search is under way; a search for the
// label holds nothing open that a FindNext must end (after which DOSBox would give a file).
Text LabelOf(const Text& directory) {
    if (!FindFirst(Concat(LeftOf(directory, 2), "\\*.*"), VolumeEntry, searched)) return Text();
    uint8_t label[sizeof searched.name];
    uint16_t length = 0;
    for (const uint8_t* c = searched.name; *c; ++c)
        if (*c != ' ' && *c != '.') label[length++] = *c;
    return Text(label, length);
}

__attribute__((noinline)) uint32_t Mixed(uint32_t hash, const uint8_t* bytes, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 16777619u;   // FNV-1a
    return hash;
}

constexpr uint32_t HashStart = 2166136261u;

uint16_t NameLength(const DirectoryEntry& entry) {
    uint16_t length = 0;
    while (entry.name[length]) ++length;
    return length;
}

uint32_t NameHash(const DirectoryEntry& entry) { return Mixed(HashStart, entry.name, NameLength(entry)); }

bool WasBrought(uint32_t hash) {
    for (uint16_t at = 0; at + HashBytes <= LengthOf(brought); at = uint16_t(at + HashBytes)) {
        uint32_t held;
        __builtin_memcpy(&held, brought.Bytes() + at, HashBytes);
        if (held == hash) return true;
    }
    return false;
}

}  // namespace

void LearnRelease(const Text& directory) {
    Text label = LabelOf(directory);
    uint16_t length = LengthOf(label);
    labelled = length > 0 && label[uint16_t(length - 1)] == '1';
    if (labelled) releaseLabel = LeftOf(label, uint16_t(length - 1));
}

const char* CopyDiskFault(int16_t disk, const Text& directory) {
    if (labelled && CompareText(LabelOf(directory), Concat(releaseLabel, FormatNumber(disk))) != 0) return NotThisDisk;
    filesOnDisk = 0;
    bool replaces = false;
    for (bool found = FindFirst(AllIn(directory), 0, searched); found; found = FindNext(searched)) {
        ++filesOnDisk;
        replaces = replaces || (!labelled && WasBrought(NameHash(searched)));
    }
    if (disk > 1 && filesOnDisk == 0) return EmptyDisk;
    return replaces ? NotThisDisk : nullptr;
}

bool NotArrived(const Text& directory, const Text& target, bool more, uint16_t shown, Text& names, uint16_t& count) {
    bool keep = more && !labelled;
    uint32_t wanted = keep ? LengthOf(brought) + uint32_t(filesOnDisk) * HashBytes : 0;
    constexpr uint32_t TextLimit = 0x7FFF;   // a text's length is a positive 16-bit number
    TextBuilder hashes(uint16_t(wanted > TextLimit ? TextLimit : wanted));
    bool fits = hashes.Capacity() == wanted;
    keep = keep && fits;
    uint16_t kept = 0;
    if (keep) {
        kept = LengthOf(brought);
        __builtin_memcpy(hashes.Bytes(), brought.Bytes(), kept);
    }
    count = 0;
    // The copy takes plain files only; what it wrote over may be hidden or a system file. The
    // target's entry of the name takes the disk's place: the disk's search goes on from DOS's state.
    for (bool found = FindFirst(AllIn(directory), 0, searched); found; found = FindNext(searched)) {
        Text name(searched.name, NameLength(searched));
        uint32_t size = searched.size;
        if (!FindEntry(Concat(target, name), AnyFile, searched) || searched.size != size) {
            if (count++ < shown) names = Concat(Concat(Concat(names, " "), name), "\r\n");
        }
        if (!keep) continue;
        if (kept + HashBytes > hashes.Capacity()) {
            fits = keep = false;   // more files than the disk held when it was counted
            continue;
        }
        uint32_t hash = NameHash(searched);
        __builtin_memcpy(hashes.Bytes() + kept, &hash, HashBytes);
        kept = uint16_t(kept + HashBytes);
    }
    fits = fits && (!keep || kept == hashes.Capacity());
    Text made = hashes.Finish();
    if (keep && fits) brought = static_cast<Text&&>(made);
    return fits;
}

// Every entry below `directory` (ending in a backslash), its size, time, date, attributes and name,
// folder by folder as far as MaxFolders: what an archive writes or makes changes it, unless it
// writes a file again as it was. The folders to look at wait in one text, each as the start of its
// search's pattern ("C:\\QX\\SUB\\*", a star no name holds), so that no search is held open
// below another; one the text space cut short is not looked at, the same before as after.
uint32_t DirectoryState(const Text& directory) {
    constexpr uint16_t MaxFolders = 64;
    uint32_t hash = HashStart;
    Text pending = Concat(directory, "*");
    uint16_t queued = 1;
    for (uint16_t at = 0, end; at < LengthOf(pending); at = uint16_t(end + 1)) {
        for (end = at; end < LengthOf(pending) && pending[end] != '*';) ++end;
        if (end == LengthOf(pending)) break;
        Text folder = MidOf(pending, uint16_t(at + 1), uint16_t(end - at));
        for (bool found = FindFirst(AllIn(folder), AnyFile | DirectoryFile, searched); found; found = FindNext(searched)) {
            uint16_t length = NameLength(searched);
            hash = Mixed(hash, reinterpret_cast<const uint8_t*>(&searched), uint16_t(__builtin_offsetof(DirectoryEntry, name) + length));
            if (!(searched.attributes & DirectoryFile) || searched.name[0] == '.' || queued == MaxFolders) continue;
            ++queued;
            pending = Concat(Concat(pending, Concat(folder, Text(searched.name, length))), "\\*");
        }
    }
    return hash;
}

void ReleaseArrivalState() {
    ReleaseText(releaseLabel);
    ReleaseText(brought);
}
