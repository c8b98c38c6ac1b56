// runtime.h: every run-time service the installer calls (texts, screen, keyboard, disks,
// commands, the program frame), written once against platform/platform.h.
#pragma once
#include <stdint.h>

// ---- Texts -----------------------------------------------------------------------------------
// A byte string held in the shared 32,768-byte text space. Non-empty texts cost their length
// plus 2 bytes there; the empty text costs nothing. Texts are values: copies are copies.
class Text {
public:
    constexpr Text() : slot_(-1) {}
    Text(const char* zeroTerminated);
    Text(const void* bytes, uint16_t length);
    Text(const Text& other);
    Text(Text&& other) : slot_(other.slot_) { other.slot_ = -1; }
    Text& operator=(const Text& other);
    Text& operator=(Text&& other);
    ~Text();

    // The bytes stay where they are only until the next text is made.
    const uint8_t* Bytes() const;
    uint16_t Length() const;
    uint8_t operator[](uint16_t index) const { return Bytes()[index]; }

private:
    friend class TextBuilder;
    void Release();
    int16_t slot_;
};

// Makes one new text of up to `wanted` bytes, cut to what the text space can give (RunError 14).
class TextBuilder {
public:
    explicit TextBuilder(uint16_t wanted);
    uint16_t Capacity() const { return capacity_; }
    uint8_t* Bytes();                       // valid until the next text is made
    Text Finish();

private:
    Text text_;
    uint16_t capacity_;
};

Text Concat(const Text& a, const Text& b);
int CompareText(const Text& a, const Text& b);   // <0 less, 0 equal, >0 greater
Text LeftOf(const Text& t, int16_t n);
Text MidOf(const Text& t, int16_t start, int16_t count);
Text UpperOf(const Text& t);
Text CharOf(int16_t code);
uint16_t LengthOf(const Text& t);
int32_t ParseNumber(const Text& t);
Text FormatNumber(int32_t n);
void ReleaseText(Text& v);

constexpr uint16_t TextSpaceSize = 32768;
uint16_t TextSpaceFree();   // bytes not held by any text

// ---- Errors ----------------------------------------------------------------------------------
enum : int16_t {
    ErrorTextSpace = 14,
    ErrorShortWrite = 61,
    ErrorNoComspec = 101,
    ErrorCommandTooLong = 102,
    ErrorEndOfBlock = -2,
};
extern int16_t RunError;
void RecordError(int16_t code);   // keeps the first code: stores only while the low byte is 0

// ---- Screen ----------------------------------------------------------------------------------
void ClearScreen();
void WriteCells(const Text& text, int16_t row, int16_t column, int16_t attr);
void MoveCursor(int16_t row, int16_t column);
void PrintText(const Text& text);
void PrintLine(const Text& text);
void PrintNumber(int32_t n);
void Beep();

// ---- Keyboard --------------------------------------------------------------------------------
constexpr uint16_t TypeAheadKeys = 15;
void ReadLine(Text& line);
Text PollKey();
void StuffKeys(const Text& keys);

// ---- Disks and directories -------------------------------------------------------------------
void FreeBytes(const Text& drive, int32_t& result);
void MakeDir(const Text& path);
void ChangeDir(const Text& path);

// ---- Files ---------------------------------------------------------------------------------
// The one file the program opens, its own program file: for reading and writing, denied to every
// other opener, not inherited by commands it runs. Each call says whether DOS did all it asked.
bool OpenFile(const Text& zeroTerminatedName, uint16_t& handle);
bool FileSize(uint16_t handle, uint32_t& size);                          // leaves the position at the end
bool SeekFile(uint16_t handle, uint32_t offset, uint32_t& position);     // from the start
bool ReadByte(uint16_t handle, uint8_t& byte);                           // false at the end of the file too
bool WriteBytes(uint16_t handle, const Text& bytes);                     // false unless all were written
void CloseFile(uint16_t handle);

// ---- Commands --------------------------------------------------------------------------------
constexpr uint16_t CommandTextLimit = 122;
void RunCommand(const Text& command);

// ---- Program frame ---------------------------------------------------------------------------
Text ProgramPath();
[[noreturn]] void EndProgram();

// ---- Supplied by the installer, called by the frame ------------------------------------------
void ReadyItemReader();          // makes the embedded configuration block the source of items
[[noreturn]] void MainRoutine();
