// extractor.h: the parts of the extractor that know no machine: CRC-32, the inflater, the ZIP
// records it reads and the check of entry names. They compile for DOS and for the host tests alike.
#pragma once
#include <stdint.h>

#include "extractor/zip_format.h"

// ---- CRC-32 ------------------------------------------------------------------------------------
// The CRC of `bytes` continued from `crc` (0 for the first bytes of a file).
uint32_t UpdateCrc(uint32_t crc, const uint8_t* bytes, uint16_t count);

// ---- Inflater ----------------------------------------------------------------------------------
enum InflateResult : uint8_t {
    Inflated,
    InflateTruncated,         // the input ended before the last block did
    InflateBadBlockType,      // block type 3
    InflateBadStoredLength,   // a stored block's length and its complement disagree
    InflateBadCodes,          // a code table that cannot be built, or a code it does not hold
    InflateBadSymbol,         // length symbol 286/287 or distance symbol 30/31
    InflateBadDistance,       // a match reaching before the first byte of the output
    InflateRefused,           // the output side refused bytes (disk full, more than the entry holds)
};

// Where the inflater takes its input and leaves its output. fetch points `bytes` at the next input
// and gives their count, 0 at the end; put takes output bytes and says whether they were kept.
struct InflateIo {
    void* context;
    uint16_t (*fetch)(void* context, const uint8_t*& bytes);
    bool (*put)(void* context, const uint8_t* bytes, uint16_t count);
};

// Decodes one whole deflate stream. No heap: the 32 KB window is the output buffer too, and the
// code tables are bounded by the largest alphabets. Every malformed stream ends with its reason.
class Inflater {
    // Each code decodes by one lookup of its first RootBits bits, longer codes by a second one in
    // a subtable. The sizes are the most entries any complete code of the alphabet needs (zlib's
    // `enough 286 9 15` and `enough 32 8 15`: symbols, root bits, the longest code).
    static constexpr uint8_t LiteralRootBits = 9, DistanceRootBits = 8;
    static constexpr uint16_t LiteralTableSize = 852, DistanceTableSize = 402;

public:
    static constexpr uint16_t WindowSize = 32768;
    InflateResult Inflate(const InflateIo& io);
    static constexpr uint16_t BetweenCallsSize = 2 * LiteralTableSize;

private:
    // The DOS build's Symbols is 8086 code (platform/dos/inflate_symbols.s): it calls Fail, Fill
    // and Wrap (kept whole and by their names in the optimized program: used) and reads the fields
    // whose places SymbolsLayout asserts.
    friend struct SymbolsLayout;
    bool Failed() const { return result_ != Inflated; }
    [[gnu::used]] void Fail(InflateResult reason);
    bool Refill();
    static constexpr uint8_t BufferBits = 16, Topped = BufferBits - 7;   // what Fill leaves at least
    [[gnu::used]] void Fill();
    // The steps of each symbol, inlined even where the program is built for size: calls would
    // cost more than the steps themselves. Fill, which Need calls for every second symbol or so,
    // is one function.
    [[gnu::always_inline]] void Need(uint16_t count);
    [[gnu::always_inline]] void Drop(uint16_t count);
    [[gnu::always_inline]] uint16_t Take(uint16_t count);
    uint16_t Bits(uint16_t count);
    [[gnu::always_inline]] uint16_t Decode(const uint16_t* table, uint8_t rootBits);
    static bool Build(uint16_t* table, uint8_t rootBits, uint16_t size, const uint8_t* lengths, uint16_t count, bool lone);
    uint8_t* Lengths();
    bool BuildTables(uint16_t literals, uint16_t distances);
    [[gnu::used]] void Wrap();
    void Match(uint16_t distance, uint16_t length);
    void Stored();
    void Fixed();
    void Dynamic();
    void Symbols();

    const InflateIo* io_;
    const uint8_t* in_;
    uint16_t inLeft_;
    // The bits read ahead, the next lowest. 16 of them, so that the steps of each symbol are the
    // 16-bit machine's single instructions: a code is looked up in two reads of at most 9 bits.
    uint16_t bitBuffer_;
    // Bit counts in words, as the counts the steps take: a byte the 16-bit machine widens at each use.
    uint16_t bitCount_;
    uint16_t padding_;    // zero bits put into the buffer past the input's end
    bool inputEnded_;
    InflateResult result_;
    uint16_t position_;   // next byte of the window
    bool wrapped_;        // the window is full of earlier output

public:
    // Each block builds its tables before it reads them, so between two calls of Inflate the literal
    // table's bytes are free for what a program holds only meanwhile (the extractor's texts). The
    // tables lie behind the fields above, whose offsets stay short.
    union {
        uint16_t literals_[LiteralTableSize];
        uint8_t betweenCalls[BetweenCallsSize];
    };

private:
    uint16_t distances_[DistanceTableSize];
    uint8_t window_[WindowSize];
};

// ---- ZIP records -------------------------------------------------------------------------------
// What a record's reader makes of it: its values, damage, values wider than DOS holds (Zip64), or
// the end of one part of a split archive (`zip -s`), whose directory and entries other files hold.
enum RecordCheck : uint8_t { RecordRead, RecordDamaged, RecordTooLarge, RecordSplitPart };

// The end record, found in the last bytes of the file. The archive may sit behind other bytes (the
// extractor itself): `base` is where it starts in the file, whatever its offsets count from.
struct EndRecord {
    uint16_t entries;
    uint32_t directoryStart;   // in the file
    uint32_t directorySize;
    uint32_t base;
    uint32_t commentStart;   // in the file
    uint16_t commentLength;
};
// Reads `count` bytes at `at` in the archive's file; false when they are not all there.
using ReadBytes = bool (*)(uint32_t at, void* to, uint16_t count);
// Finds the end record of a file of `size` bytes and reads it with the Zip64 records in front of
// it, reading the file into `buffer` (RecordBufferSize bytes) a piece at a time: the record nearest
// the end whose comment reaches exactly to the end, else, as unzip passes over bytes behind an
// archive, the one whose comment reaches furthest.
constexpr uint16_t RecordBufferSize = 4096;
RecordCheck FindEndRecords(ReadBytes read, uint32_t size, uint8_t* buffer, EndRecord& end);
// Reads the end record at `records + before` (at `recordStart` in the file), and the Zip64 end
// record and its locator when they stand among the `before` bytes in front, whose values count
// where the end record holds FFFFh or FFFFFFFFh (bsdtar writes them with every value in both).
RecordCheck ReadEndRecords(const uint8_t* records, uint16_t before, uint32_t recordStart, EndRecord& end);
constexpr uint16_t Zip64EndRecords = zip::Zip64EndSize + zip::Zip64LocatorSize;   // what `before` needs for them

// One central directory entry.
struct EntryRecord {
    uint16_t flags, method, time, date;
    // The CRC-32 the file's bytes run from at the entry's start (0, or a part's CRC of the bytes
    // before it) and the one they must end with (the entry's own, or the part's up to its end).
    uint32_t startCrc, crc;
    uint32_t packedSize, size;
    uint32_t localHeader;   // as the header gives it, then in the file
    uint16_t nameLength, extraLength, commentLength;
    uint8_t attributes;     // DOS attributes
    bool isPart;            // one part of a file split across disks
    uint32_t partOffset;    // where the part starts in the whole file
    uint32_t wholeSize;     // the whole file's size
};
// Reads the fixed part of a central entry; false when it is no central header.
bool ReadEntryRecord(const uint8_t* header, EntryRecord& entry);
// Walks an entry's whole extra field, `length` bytes at `at`, for the part mark and the Zip64
// values of the header's fields that stand for them, then places its local header behind `base`.
RecordCheck ReadExtraFields(ReadBytes read, uint32_t at, uint16_t length, uint32_t base, EntryRecord& entry);
// The release a disk belongs to, from its archive's comment; false for a comment that names none
// (any other ZIP).
struct ReleaseMark {
    uint8_t identity[zip::release::IdentityLength];
    bool first, last;   // the release's first disk, its last
};
bool ReadReleaseMark(const uint8_t* comment, uint16_t length, ReleaseMark& release);
// Why the extractor will not unpack an entry, or EntrySupported.
enum EntryProblem : uint8_t { EntrySupported, EntryEncrypted, EntryUnknownMethod, EntryBadSizes };
EntryProblem ProblemOf(const EntryRecord& entry);
// Where the entry's data starts, from its local header; false when that is no local header.
bool LocalDataStart(const uint8_t* localHeader, uint32_t at, uint32_t& dataStart);

// ---- Entry names -------------------------------------------------------------------------------
// An entry is written only to a path inside the current directory, made of DOS names.
constexpr uint16_t LongestPath = 63;   // what DOS takes below the root of a drive
enum NameProblem : uint8_t {
    NameAccepted,
    NameEmpty,
    NameAbsolute,    // starts at a root
    NameHasDrive,
    NameHasDots,     // "." or ".." as a component
    NameNotDos,      // a component that is no 8.3 name of allowed characters
    NameIsDevice,    // CON, PRN, NUL, COM1, ... whatever the extension
    NameTooLong,
};
// The extractor's own files in a file's folder, which no file of the product may be named as: the
// file being written, renamed into its place only once whole and right (a split file's parts join
// in it, disk after disk); the folder the earlier file of the name waits in, under its name, while
// the new one moves in; and, in the current directory, what a release's disk leaves for the next,
// the release's identity and the file being joined.
constexpr char TemporaryName[] = "QXUNZIP.$$$";
constexpr char AsideName[] = "QXUNZIP.OLD";
constexpr char ReleaseRecord[] = "QXUNZIP.REL";
// Whether a name (without its folders; ending in 00h or a backslash) is one of these.
bool IsExtractorsOwnName(const char* name);
// Whether the last name of `path`, or the folder it stands in, is one of these: no file or folder
// of the product may be there, where the extractor's own would be taken for it.
bool InExtractorsOwnPlace(const char* path);
// Makes the DOS path of an entry name (separators / or \, letters upper-cased, a directory's final
// separator dropped) into `path`, zero-terminated, and says whether the entry is a directory.
NameProblem DosPathOf(const uint8_t* name, uint16_t length, char (&path)[LongestPath + 1], bool& isDirectory);

// ---- The extraction, over the run-time services ------------------------------------------------
enum Failure : uint8_t {
    Extracted,
    CannotOpen,     // the extractor's own file
    Damaged,        // records or data that do not hold together, the archive cut short included
    CrcMismatch,
    DiskFull,
    CannotCreate,   // a file or a folder
    OutsideName,    // absolute, with a drive, or with ..
    NoDosName,
    DeviceName,
    StartMissing,   // a part whose earlier parts are not what the file holds, a later disk without its first
    Unsupported,    // packed by a method other than store and deflate
    OtherRelease,   // a disk of another release than the first disk extracted here
    Encrypted,
    TooLarge,       // a Zip64 size, offset or count beyond what DOS and the extractor hold
    AsideInTheWay,  // a file of the aside folder's name where an earlier file must wait
    SplitPart,      // one part of a split archive
};
constexpr uint16_t LongestShownName = 64;
// Unpacks the archive behind the file `path` into the current directory, one printed line per
// entry; stops at the first failure, with the name of the entry it struck in `entry` (empty when
// it struck the archive as a whole) and, for an entry of another method, that method in `method`.
// A file that failed is removed.
Failure ExtractArchive(const char* path, char (&entry)[LongestShownName + 1], uint16_t& method);
