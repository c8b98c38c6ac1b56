// sim.h: the simulated PC of the host build: memory with the vector table, the BIOS data area and
// video memory; the BIOS and DOS services the program calls; drives backed by host folders; a
// stand-in command interpreter. Tests set it up, start the program in a child process, and read
// back what the run left in the machine.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sim {

constexpr uint32_t MemorySize = 1u << 20;
constexpr uint16_t EnvironmentSegment = 0x0600;
constexpr uint16_t PspSegment = 0x0FF0;
constexpr uint16_t ProgramSegment = 0x1000;   // the program's one data segment, behind its PSP
constexpr uint16_t TopOfMemory = 0xA000;       // paragraph where conventional memory ends

enum class Adapter { Monochrome, Cga, Ega25, Vga50 };

// The devices DOS of that version has of its own (DOS 3.30: major 3, minor 30), whatever the name
// rule lists: CON, AUX, PRN, NUL, CLOCK$, the serial and parallel ports.
std::vector<std::string> DosDevices(uint8_t major, uint8_t minor);

struct Drive {
    std::string folder;          // host folder holding the drive's root directory
    bool ready = true;           // false: no disk in the drive (a critical error on access)
    uint16_t sectorsPerCluster = 4;
    uint16_t bytesPerSector = 512;
    uint16_t freeClusters = 1000;     // what the stand-in interpreter's COPY fills as well
    uint16_t totalClusters = 2000;
    bool keepsWrites = true;     // false: a file write reports success and changes nothing (a read-only image in DOSBox-X)
    bool removable = false;      // what IOCTL 4408h tells: a disk that can be taken out
};

constexpr int32_t AnyHandle = -1;
constexpr uint16_t StandardOutput = 1;
constexpr uint16_t FirstFileHandle = 5;        // the handle of the first file a program opens
constexpr uint16_t ShortTransfer = 0;          // a Fault's code for a read or write that moves less

// One injected DOS fault, checked at the INT 21h dispatch as SQLite's faultsim checks allocations:
// of the calls it watches, the first `countdown` pass, then `repeat` fail (0: every one after).
// A failed call is not made: it returns carry and AX = code. With code ShortTransfer a read or a
// write is made instead, moving `shortBy` bytes fewer than asked (none when it asked no more).
struct Fault {
    uint8_t function = 0;          // AH of the calls it watches; 0 watches none
    int32_t handle = AnyHandle;    // or only the calls with this handle in BX
    uint32_t countdown = 0;
    uint32_t repeat = 1;
    uint16_t code = 5;             // access denied
    uint16_t shortBy = 0;
};

// A stretch of simulated memory by linear address, its first and last byte.
struct Area {
    uint32_t first, last;
};

// A write a program makes to a file: `count` bytes at `offset`, or with a count of 0 the file cut
// there; `size` is the file's size before it.
struct FileWrite {
    std::string path;   // full DOS path
    uint32_t size, offset;
    uint16_t count;
};

// Host storage of the program's: its first byte and its size.
struct HostArea {
    uint8_t* bytes;
    uint32_t size;
};

// What the storage a program leaves uncleared at start holds in each run, as Lua's test build
// fills the blocks it hands out: not the zeros of a fresh host global, so that a read before a
// write shows.
constexpr uint8_t UnclearedPattern = 0x55;

// What the program under test brings to the machine, from its own test fixture, so that the
// simulated PC holds no program's policy.
struct Guest {
    using Rule = std::function<bool(const FileWrite&)>;
    std::vector<Area> writableMemory;                 // outside its data segment; nothing else
    Rule mayWrite;                                    // the file writes it may make; none when empty
    uint16_t programEnd = 0xFFFF;                     // where its data and stack end in its segment
    void (*releaseState)() = nullptr;                 // frees what its globals hold, to start again in this process (at Reset)
    std::vector<HostArea> uncleared;                  // storage it leaves as it finds it: UnclearedPattern at each Reset
};

// A file-write rule: writes within `count` bytes at `offset` of any file, no cut.
Guest::Rule WritesWithin(uint32_t offset, uint32_t count);

// A program a test registers on a simulated drive: run by EXEC of its path, or by the command
// interpreter; gets the command tail.
using Program = std::function<void(const std::string& tail)>;

// What the test sets up before a run. The child process gets a copy.
struct Setup {
    Adapter adapter = Adapter::Ega25;
    uint8_t dosMajor = 6, dosMinor = 22;
    std::vector<std::string> environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"};
    std::string programPath = "A:\\INSTALL.COM";  // recorded behind the environment; "" for none
    std::map<char, Drive> drives;                 // by upper-case letter
    std::map<char, std::string> labels;           // volume labels by drive, up to 11 characters; none where absent
    std::map<char, std::string> subst;            // SUBST drives: the full DOS path each stands for ("C:\QX")
    char currentDrive = 'A';
    std::vector<uint16_t> keys;                   // keystrokes the user types, in order
    bool lineInputKeepsCtrlC = false;             // DOSBox 0.74: a Ctrl-C typed into line input is a byte of the line
    std::string redirectOutput;                   // host file standard output is appended to, "" for the console
    Fault fault;
    Guest guest;
    std::map<std::string, Program> programs;      // by upper-case DOS path
    std::map<std::string, uint8_t> attributes;    // hidden and system bits (02h, 04h) by full DOS path
    // Names DOS takes for devices in any directory, whatever the extension, besides its own
    // (DosDevices of the version above): those of installed drivers (EMMXXXX0, MSCD001).
    std::vector<std::string> drivers;
    // Run before the typed key of that index (from 0) can be read: a disk changed while the program waits.
    std::map<uint32_t, std::function<void()>> beforeKey;
};

struct MemoryWrite {
    uint32_t address;
    uint8_t value;
    bool interruptsEnabled;
};

struct CommandRun {
    char path[80];
    uint8_t tail[128];            // the tail as DOS received it: length byte, text, CR
    uint8_t fcb1[16], fcb2[16];   // drive and name bytes of the two FCBs
    uint16_t error;               // what EXEC answered: 0 when the program ran
};

// A DOS file handle on a host file or a device (files.cpp).
struct FileHandle {
    bool open;
    bool device;                 // no host file behind it
    uint8_t access;              // the access byte INT 21h 3Dh was given
    char hostPath[256];
    char dosPath[128];
    uint32_t position;
};

// Everything a run changes, in memory shared with the parent process so that it survives the child.
struct State {
    uint8_t memory[MemorySize];
    bool interruptsEnabled;
    uint32_t dosCalls;
    uint8_t output[1 << 16];     // bytes written to standard output
    uint32_t outputLength;
    MemoryWrite writes[1 << 16];
    uint32_t writeCount;
    uint32_t strayWrites;        // writes outside the guest's writable memory
    uint32_t firstStray;
    uint32_t beeps;
    uint32_t retraceWaits;       // reads of port 3DAh that found retrace starting
    uint32_t statusReadsUnmasked;     // reads of port 3DAh made with interrupts enabled
    uint8_t statusPhase;              // bit 0 of port 3DAh at its next read
    uint32_t keysTaken;               // of Setup::keys, by the keyboard
    uint32_t emptyPolls;              // INT 21h 06h calls in a row that found no key
    uint16_t heldScan;                // 0100h | scan code while DOS holds an extended key's second byte
    bool canceled;                    // ended by Ctrl-C at DOS line input
    CommandRun commands[32];
    uint32_t commandCount;
    uint16_t childEnd;                // what INT 21h 4Dh tells of the last program EXEC ran; set by a registered program
                                      // and handed back by the stand-in interpreter, as its last command's
    uint32_t criticalErrors;          // INT 24h raised by the simulated drives
    uint16_t memoryBlockParagraphs;   // the program's block, after any INT 21h 4Ah
    uint8_t currentDrive;             // 0 = A
    char currentDirectory[26][68];    // per drive, without drive and leading backslash
    FileHandle files[16];             // DOS handles 5 and up
    struct HiddenBits {
        char hostPath[256];
        uint8_t bits;                 // hidden and system, which a host file cannot keep
    } attributes[64];                 // from Setup::attributes, then as the program sets them
    uint32_t attributeCount;
    bool attributesTaken;             // Setup::attributes are in the table
    uint32_t strayFileWrites;         // file writes the guest may not make
    uint32_t faultCalls;              // calls the fault watched
    uint32_t faultsFired;             // of those, the ones it failed
    bool ended;                       // the program ended through INT 21h 4Ch
    uint8_t exitCode;
    char abort[160];                  // why the simulation stopped a run it could not go on with
};

// The work area with what the program lays over it, as far as either reaches (platform/sim/layout.ld):
// storage DOS gives as it finds it, for Guest::uncleared.
HostArea OverWorkArea();

Setup& NextRun();       // the setup for the next run
State& Machine();       // the machine after (or during) a run

// Puts the machine in its power-on state for NextRun(): vectors, BIOS data area, environment, PSP.
void Reset();

// Stray memory and file writes of every run in this process so far, the current one included.
uint64_t StrayWritesSoFar();

// Runs `body` in a child process on a fresh machine and waits for it. The child ends when the
// program ends, when `body` returns, or when the simulation cannot go on (see State::abort).
// Returns false when the child crashed or was killed.
bool Run(const std::function<void()>& body);
bool StartProgram();    // Run of the program's own entry
// The same in this process, without the cost of a child: for a test or a fuzz target that runs
// the program many times. A crash or a hang of the program is then one of the whole test program.
// The guest's program-wide state is released after the run.
void RunHere(const std::function<void()>& body);

// Reading the machine afterwards.
uint8_t Byte(uint16_t segment, uint16_t offset);
uint16_t Word(uint16_t segment, uint16_t offset);
std::string Output();
std::string ScreenRow(int row);              // the 80 characters of a text row, from 1
uint8_t AttributeAt(int row, int column);    // from 1
uint16_t VideoSegment();
std::vector<uint16_t> TypeAhead();           // the keystrokes waiting in the BIOS ring
std::string CurrentDirectory();              // e.g. "C:\QX"

// For the services: stops the run with a reason (never returns).
[[noreturn]] void Abort(const std::string& why);

}  // namespace sim
