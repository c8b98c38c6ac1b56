// runtime.h: every run-time service our DOS programs call (texts, screen, keyboard, disks, files,
// commands, the program frame), written once against platform/platform.h.
#pragma once
#include <stdint.h>

// ---- Start-up --------------------------------------------------------------------------------
// Code (STARTUP) and constants (STARTUP_CONSTANT) a program needs only while it starts, until its
// first call to a service that uses the shared work area (ReadLine, ProgramPath, RunCommand,
// RunProgram, TrueName, FindEntry); storage nothing reads before writing it (UNCLEARED: a text space's
// bytes); and storage a program holds only between calls to those services, which it fills before
// each use (OVER_WORK_AREA: a read buffer). A build that lays these out itself (the DOS build)
// keeps no memory for the first two once the area is in use, does not clear the third at start,
// where clearing it would be the start's largest cost, and lays the fourth over the area. The services that are start-up code say STARTUP at their declarations;
// EndStartup's fill (see DiscardStartup in platform/platform.h) stops some stray calls into them,
// not all.
#ifdef LAYOUT_SECTIONS
#define STARTUP __attribute__((section(".startup.text")))
#define STARTUP_CONSTANT __attribute__((section(".startup.rodata")))
#define UNCLEARED __attribute__((section(".bss.uncleared")))
#define OVER_WORK_AREA __attribute__((section(".bss.over_work_area")))
#else
// The host build lays out the same sections (platform/sim/layout.ld): the work area's bytes are
// those of what lies over it, and start-up code and constants trap once EndStartup has taken them
// away. Start-up code stays out of line there, so that every call reaches its section.
#define STARTUP __attribute__((section(".startup.text"), noinline))
#define STARTUP_CONSTANT __attribute__((section(".startup.rodata")))
#define UNCLEARED
#define OVER_WORK_AREA __attribute__((section(".bss.over_work_area")))
#endif
void EndStartup();   // the program is done with STARTUP code and constants: none runs or is read again

// ---- Texts -----------------------------------------------------------------------------------
// A byte string held in the program's text space. Non-empty texts cost their length plus 2 bytes
// there; the empty text costs nothing. Texts are values: copies are copies.
// Slot 0 is the empty text's for good: its offset and length are 0, so an empty text's bytes and
// length are looked up like any other's.
constexpr int16_t EmptySlot = 0;

class Text {
public:
    constexpr Text() : slot_(EmptySlot) {}
    Text(const char* zeroTerminated);
    Text(const void* bytes, uint16_t length);
    Text(const Text& other);
    Text(Text&& other) : slot_(other.slot_) { other.slot_ = EmptySlot; }
    Text& operator=(const Text& other);
    Text& operator=(Text&& other);
    ~Text();

    // The bytes stay where they are only until the next text is made.
    const uint8_t* Bytes() const;
    uint8_t operator[](uint16_t index) const { return Bytes()[index]; }

private:
    friend class TextBuilder;
    friend uint16_t LengthOf(const Text& t);
    void Release();
    int16_t slot_;
};

// Makes one new text of up to `wanted` bytes, cut to what the text space can give (RunError 14).
// Its room is held from here to Finish, which every builder reaches: there the text takes it over.
class TextBuilder {
public:
    explicit TextBuilder(uint16_t wanted);
    TextBuilder(const TextBuilder&) = delete;
    TextBuilder& operator=(const TextBuilder&) = delete;
    uint16_t Capacity() const { return capacity_; }
    uint8_t* Bytes();                       // valid until the next text is made
    Text Finish();

private:
    int16_t slot_;   // the new text's, until Finish hands it over
    uint16_t capacity_;
};

Text Concat(const Text& a, const Text& b);
int CompareText(const Text& a, const Text& b);   // <0 less, 0 equal, >0 greater
uint16_t LengthOf(const Text& t);
Text LeftOf(const Text& t, uint16_t count);   // the first `count` bytes, all of t when it is shorter
// `count` bytes of t from byte number `start` on, counted from 1 (Bytes() and [] count from 0), fewer
// where t ends first; empty for start 0 or past t's end.
Text MidOf(const Text& t, uint16_t start, uint16_t count);
Text UpperOf(const Text& t);
Text CharOf(int16_t code);
int32_t ParseNumber(const Text& t);
Text FormatNumber(int32_t n);
void ReleaseText(Text& v);

// The same operations on a constant (a zero-terminated string of the program's, never in the text
// space) read it where it stands: no text is made for it.
Text Concat(const char* constant, const Text& b);
Text Concat(const Text& a, const char* constant);
Text Concat(const char* a, const char* b);
int CompareText(const Text& a, const char* constant);

// The text space and its slots (one per held text), in storage each program sizes for itself:
// a program defines ProgramTextSpace, e.g. from a TextSpaceStorage<bytes, slots> of its own, or
// from its bytes and slots apart. Slots start out zero; bytes as they may.
struct TextSlot {
    uint16_t offset;   // of the first byte, behind the block's header; 0 for a free slot and the empty text
    uint16_t length;
};
struct TextSpace {
    uint8_t* bytes;
    uint16_t size;
    TextSlot* slots;      // slotCount for texts behind the empty text's
    uint16_t slotCount;
};
template <uint16_t Bytes, uint16_t Slots>
struct TextSpaceStorage {
    uint8_t bytes[Bytes];
    TextSlot slots[1 + Slots];
    constexpr TextSpace Space() { return {bytes, Bytes, slots, Slots}; }
};
extern const TextSpace ProgramTextSpace;

uint16_t TextSpaceSize();
uint16_t TextSpaceFree();   // bytes not held by any text
// Once no text is held, the space as the program finds it at its start: a host build that starts
// the program again in one process calls it, then refills the space's bytes as DOS leaves them, and
// a program that lends the bytes to other use while it holds no text, before it lends them.
void EmptyTextSpace();

// ---- Errors ----------------------------------------------------------------------------------
// One convention: a service that can fail says so in what it returns (false, or the failure value
// its declaration names), and its caller tests that; RunError says why, for a caller that tells the
// user. Services store it only through RunOutcome (in runtime/internal.h, DosOutcome: a DOS call's),
// which replaces what was there, or the screen's writes through RecordError, which keeps the first.
enum : int16_t {
    ErrorTextSpace = 14,
    ErrorShortWrite = 61,
    ErrorNoComspec = 101,
    ErrorCommandTooLong = 102,
};
// The last outcome's code, 0 for none: a DOS error code or one of the run-time's own above.
extern int16_t RunError;
bool RunOutcome(int16_t code);    // RunError becomes `code`; whether that is 0, success
void RecordError(int16_t code);   // keeps the first code: stores only while the low byte is 0

// ---- Screen ----------------------------------------------------------------------------------
// The screen's painting (ClearScreen, WriteCells) is start-up code: no call after EndStartup.
STARTUP void ClearScreen();
STARTUP void WriteCells(const Text& text, int16_t row, int16_t column, int16_t attr);
void MoveCursor(int16_t row, int16_t column);
void PrintText(const Text& text);
void PrintLine(const Text& text);
// The same for a constant (see Concat above).
STARTUP void WriteCells(const char* constant, int16_t row, int16_t column, int16_t attr);
void PrintText(const char* constant);
void PrintLine(const char* constant);
void EndLine();   // the bare line end, as PrintLine("")
void PrintNumber(int32_t n);
void Beep();

// ---- Keyboard --------------------------------------------------------------------------------
// The keystrokes the BIOS type-ahead buffer holds; as digits too, for the texts that name them.
#define TYPE_AHEAD_KEYS 15
constexpr uint16_t TypeAheadKeys = TYPE_AHEAD_KEYS;
// What a text types, as PollKey gives keys and StuffKeys takes them: each byte one key (its
// character), 00h and the byte behind it one extended key (its scan code), and a 00h that ends the
// text none. How many keystrokes `keys` types; the words of the first `room` go to `words`
// (character in the low byte, scan code in the high). Machine-free: qxconf counts with it too.
uint16_t KeystrokeWords(const uint8_t* keys, uint16_t length, uint16_t* words, uint16_t room);
inline uint16_t KeystrokeCount(const uint8_t* keys, uint16_t length) { return KeystrokeWords(keys, length, nullptr, 0); }
void ReadLine(Text& line);
Text PollKey();
void StuffKeys(const Text& keys);

// ---- Disks and directories -------------------------------------------------------------------
int32_t FreeBytes(const Text& drive);   // -1 when DOS cannot say; RunError untouched
bool MakeDir(const Text& path);
bool ChangeDir(const Text& path);
Text CurrentDrive();   // its letter, "A" for drive A:
// Makes the drive whose letter `drive` starts with the current one (INT 21h 0Eh) unless it is;
// whether it is then.
bool ChangeDrive(const Text& drive);
// Whether the disk of the drive `drive` starts with can be taken out (IOCTL 4408h): 1 when it can,
// 0 when it is fixed, -1 when DOS cannot say (DOS 2, a network or CD-ROM drive).
int16_t DriveIsRemovable(const Text& drive);
Text CurrentDirectoryPath();   // of the current drive, drive included: "A:\", "A:\DIST"
// `path` as DOS resolves it (INT 21h 60h, DOS 3 and later): upper case, "." and ".." and a trailing
// dot gone, a SUBST drive's path on the drive it stands for. The empty text where DOS cannot say
// (DOS 2, an invalid drive).
Text TrueName(const Text& path);

// One entry of a directory search: its size, time, date, attributes and name as DOS gives them
// (the name ends in 00h). The fields before the name leave no gap, so their bytes tell them all.
struct DirectoryEntry {
    uint32_t size;
    uint16_t time, date;   // DOS's packed forms
    uint8_t attributes;
    uint8_t name[13];
};
static_assert(__builtin_offsetof(DirectoryEntry, name) == 9, "no gap before the name");
// The first entry that `pattern` (a path, wildcards allowed in its last name) matches: plain files,
// and those of `attributes` (FileAttribute, below) too. False when none does; the search state is DOS's, for FindNext.
bool FindFirst(const Text& pattern, uint8_t attributes, DirectoryEntry& entry);
bool FindNext(DirectoryEntry& entry);
// FindFirst of one entry (a name without wildcards) that leaves a search between FindFirst and
// FindNext where it stands, and ends its own, so that DOS holds nothing of it.
bool FindEntry(const Text& path, uint8_t attributes, DirectoryEntry& entry);

// ---- Files -----------------------------------------------------------------------------------
// DOS handles on any file; names end in 00h. Each call says whether DOS did all it asked, with
// DOS's code in RunError (61 for a short write).
// An access byte is one of the three directions, with at most one sharing mode and NotInherited.
enum FileAccess : uint8_t {
    ReadAccess = 0x00,
    WriteAccess = 0x01,
    ReadWriteAccess = 0x02,
    DenyReadWrite = 0x10,
    DenyWrite = 0x20,
    DenyRead = 0x30,
    DenyNone = 0x40,
    NotInherited = 0x80,   // commands the program runs do not get the handle
};
enum FileAttribute : uint8_t {
    ReadOnlyFile = 0x01,
    HiddenFile = 0x02,
    SystemFile = 0x04,
    VolumeEntry = 0x08,     // searched for alone: the disk's label, in the root, as a name
    DirectoryFile = 0x10,   // found by a search that asks for it, never created
    ArchiveFile = 0x20,
};

bool OpenFile(const char* name, uint8_t access, uint16_t& handle);
bool CreateFile(const char* name, uint8_t attributes, uint16_t& handle);   // empty, open for both directions
bool ReadFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& read);   // read < count at the end
// From the file's position on, one DOS read per byte, each byte handed to `take` until it answers
// false; the read is made ready once, not per byte. False when a read fails or the file ends first.
bool ReadEachByte(uint16_t handle, bool (*take)(uint8_t byte, void* context), void* context);
bool WriteFile(uint16_t handle, const void* buffer, uint16_t count);         // false unless all were written
bool SeekFile(uint16_t handle, uint32_t offset, uint32_t& position);         // from the start
bool FileSize(uint16_t handle, uint32_t& size);                              // leaves the position at the end
bool SetFileTime(uint16_t handle, uint16_t time, uint16_t date);              // in DOS's packed form
bool CloseFile(uint16_t handle);
bool DeleteFile(const char* name);
bool RemoveDir(const char* name);   // an empty directory, not the current one
bool SetFileAttributes(const char* name, uint8_t attributes);
bool GetFileAttributes(const char* name, uint8_t& attributes);
bool RenameFile(const char* from, const char* to);   // in one directory; fails where `to` exists
// Whether DOS takes `name` for a device, an installed driver's as well as its own: the name opens
// and IOCTL 4400h says so. False for a file, a directory, or a name that does not open.
bool IsDeviceName(const char* name);

// ---- Commands --------------------------------------------------------------------------------
constexpr uint16_t CommandTextLimit = 122;
// Whether the interpreter COMSPEC names was started and has ended; RunError says why not
// (ErrorNoComspec, ErrorCommandTooLong or EXEC's DOS code).
bool RunCommand(const Text& command);
// Runs the program file `path` itself, no interpreter between, with `arguments` as its command tail
// (what stands behind its name on a command line, the blank included; at most 126 bytes). Whether
// it started, RunError as RunCommand's; `end` is then DOS's word of its end (INT 21h 4Dh): the exit
// code in the low byte, in the high one how it ended (0 by itself, 1 Ctrl-C, 2 a critical error, 3
// resident).
bool RunProgram(const Text& path, const Text& arguments, uint16_t& end);
// DOS's word of the end of the program run last (INT 21h 4Dh), as RunProgram gives it; DOS tells it
// once. After RunCommand, the interpreter's: some hand back their last command's exit code, others 0.
uint16_t LastProgramEnd();

// ---- Program frame ---------------------------------------------------------------------------
Text ProgramPath();
[[noreturn]] void EndProgram(uint8_t exitCode);

// Supplied by each program: what it does, called by the frame once the start-up is done.
[[noreturn]] void ProgramMain();
