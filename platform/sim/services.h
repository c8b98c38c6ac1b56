// services.h: what the simulated BIOS and DOS services share: memory as DOS sees it (the program's
// buffers included), the keyboard, and the ends of a run.
#pragma once
#include <ctime>
#include <string>

#include "platform/sim/sim.h"

namespace sim {

struct Ended {};     // thrown by INT 21h 4Ch: the program is over
struct Aborted {};   // thrown by Abort

// Memory as a service sees it. Reach gives the `length` bytes at segment:offset as one run: in the
// program's data segment the buffer that NearOffset handed out, however long, else simulated
// memory. What DOS could not be given stops the run: an offset in the program's segment that no
// buffer starts, a run past the end of its segment or of memory, two buffers of one call that
// overlap. A service reaches each buffer it is given as one run from its start.
uint8_t* Reach(uint16_t segment, uint16_t offset, uint32_t length);
uint8_t RunByte(uint16_t segment, uint16_t start, uint16_t index);   // of a run whose end it learns byte by byte
uint8_t Read8(uint16_t segment, uint16_t offset);
uint16_t Read16(uint16_t segment, uint16_t offset);
void Write16(uint16_t segment, uint16_t offset, uint16_t value);
std::string ReadZ(uint16_t segment, uint16_t offset, uint16_t limit = 128);   // up to a 00h

// The next keystroke: the BIOS ring first, then the script of typed keys. False when neither has
// one. `peek` leaves the key where it is.
bool NextKey(uint16_t& key, bool peek = false);

// A service's result in the carry flag and AX.
void Fail(Registers& r, uint16_t code);
void Succeed(Registers& r);

void VideoService(Registers& r);   // INT 10h, video.cpp
void DosService(Registers& r);     // INT 21h, dos.cpp
uint8_t PortRead(uint16_t port);   // video.cpp
void TeletypeOut(uint8_t character);   // INT 10h 0Eh: what the console shows, video.cpp

// INT 21h functions, by the file that simulates them.
void DirectConsole(Registers& r);     // 06h        console.cpp
void BufferedInput(Registers& r);     // 0Ah        console.cpp
void SelectDrive(Registers& r);       // 0Eh        search.cpp
void CurrentDrive(Registers& r);      // 19h        search.cpp
void SetTransferArea(Registers& r);   // 1Ah        search.cpp
void WriteHandle(Registers& r);       // 40h        console.cpp (standard output), files.cpp (files)
void WriteFile(Registers& r);         //            files.cpp
void ParseFileName(Registers& r);     // 29h        exec.cpp
void GetTransferArea(Registers& r);   // 2Fh        search.cpp
void Version(Registers& r);           // 30h        process.cpp
void FreeSpace(Registers& r);         // 36h        disks.cpp
void MakeDirectory(Registers& r);     // 39h        disks.cpp
void RemoveDirectory(Registers& r);   // 3Ah        disks.cpp
void ChangeDirectory(Registers& r);   // 3Bh        disks.cpp
void CreateFile(Registers& r);        // 3Ch        files.cpp
void OpenFile(Registers& r);          // 3Dh        files.cpp
void CloseFile(Registers& r);         // 3Eh        files.cpp
void ReadFile(Registers& r);          // 3Fh        files.cpp
void SeekFile(Registers& r);          // 42h        files.cpp
void DeleteFile(Registers& r);        // 41h        files.cpp
void FileAttributes(Registers& r);    // 43h        files.cpp
void RenameFile(Registers& r);        // 56h        files.cpp
void FileTime(Registers& r);          // 57h        files.cpp
void DeviceControl(Registers& r);     // 44h        files.cpp
void ChildEnd(Registers& r);          // 4Dh        exec.cpp
void TrueName(Registers& r);          // 60h        drives.cpp
void ResizeMemory(Registers& r);      // 4Ah        process.cpp
void CurrentDirectoryOf(Registers& r);   // 47h     search.cpp
uint16_t* ExecRequest(Registers& r);  // 4Bh, what it is given; where its answer is kept
void Execute(Registers& r);           // 4Bh        exec.cpp
void Terminate(Registers& r);         // 4Ch        process.cpp
void FindFirst(Registers& r);         // 4Eh        search.cpp
void FindNext(Registers& r);          // 4Fh        search.cpp
void CurrentPsp(Registers& r);        // 51h        process.cpp

// Closes the host files behind the handles this process opened (files.cpp), at Reset.
void CloseHostFiles();
// Makes start-up code and constants usable again after DiscardStartup (startup.cpp): at Reset, and
// when a run in this process is over.
void RestoreStartup();

// The hidden and system bits of the host file `host`, which its mode cannot hold (files.cpp).
uint8_t HiddenBitsOf(const std::string& host);
// A host time in DOS's packed time and date (files.cpp).
void DosTime(time_t host, uint16_t& time, uint16_t& date);
// Whether `name` (the last name of a path) is one of the devices; a device takes any extension.
bool IsDevice(const std::string& name);

// Called by the simulated DOS when a drive raises a critical error: enters the handler that the
// INT 24h vector names, and returns what it answered in AL.
uint8_t RaiseCriticalError(uint8_t driveIndex, uint8_t errorCode);

// A program a test registered, by its full DOS path (exec.cpp); nullptr when there is none.
const Program* RegisteredProgram(const std::string& fullDosPath);
// The stand-in for the interpreter COMSPEC names, given the text of its command tail (shell.cpp).
void CommandInterpreter(const std::string& tail);

// DOS paths on the drives (drives.cpp). DOS names are upper case, and so are the host files that
// stand for them. HostPath gives "" for a drive that does not exist.
std::string FullDosPath(const std::string& dosPath);   // "QX" from C:\ -> "C:\QX", ".." resolved
std::string HostPath(const std::string& dosPath);      // C:\QX\A.TXT -> folder + /QX/A.TXT

}  // namespace sim
