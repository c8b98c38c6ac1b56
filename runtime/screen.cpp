// screen.cpp: painting video memory, the cursor, printing through DOS standard output, the bell.
#include "runtime/internal.h"

namespace {

constexpr uint16_t CrtPortWord = 0x63;
constexpr uint16_t LastRowByte = 0x84;
constexpr uint8_t MonochromePort = 0xB4;   // low byte of 3B4h
constexpr uint16_t MonochromeVideo = 0xB000, ColourVideo = 0xB800;
constexpr uint16_t StatusPort = 0x3DA;
constexpr uint8_t InRetrace = 0x01;
constexpr uint16_t RowBytes = 160;
constexpr int16_t PlainRows = 25;
constexpr uint8_t ClearAttribute = 0x07;
constexpr uint16_t StandardOutput = 1;
constexpr uint8_t Bell = 0x07;
const uint8_t LineEnd[] = {0x0D, 0x0A};
const uint8_t Space[] = {' '};

// Filled by DecideVideo on the first call to Cells and kept from then on; zero at start, so
// `decided` begins false. ClearScreen does not use it and asks the hardware itself.
struct {
    bool decided;
    uint16_t segment;
    bool waitForRetrace;
} video;

Registers VideoRequest(uint8_t function, uint8_t subfunction = 0) {
    Registers r{};
    r.ax = uint16_t(uint16_t(function) << 8 | subfunction);
    return r;
}

STARTUP bool Monochrome() { return uint8_t(PeekWord(BiosData, CrtPortWord)) == MonochromePort; }

// Only an EGA or VGA BIOS changes BL for INT 10h 12h with BL=10h.
STARTUP bool EgaOrVga() {
    Registers r = VideoRequest(0x12);
    r.bx = 0x0010;
    Interrupt(VideoBios, r);
    return uint8_t(r.bx) != 0x10;
}

STARTUP void DecideVideo() {
    bool monochrome = Monochrome();
    video.decided = true;
    video.segment = monochrome ? MonochromeVideo : ColourVideo;
    // Only a colour adapter whose BIOS fails the EGA test gets the slow cell-by-cell path.
    video.waitForRetrace = !monochrome && !EgaOrVga();
}

// A CGA shows snow when its memory is written outside retrace; the wait per cell keeps interrupts
// off only between the start of retrace and the store.
STARTUP void StoreCellInRetrace(uint16_t offset, uint16_t cell) {
    // A retrace already under way may be about to end, so it is waited out first, with interrupts
    // still on; the store then falls at the start of a new one.
    while (PortIn(StatusPort) & InRetrace) {
    }
    DisableInterrupts();
    while (!(PortIn(StatusPort) & InRetrace)) {
    }
    PokeWord(video.segment, offset, cell);
    EnableInterrupts();
}

void Write(const uint8_t* bytes, uint16_t length) {
    if (length == 0) return;   // a write of nothing would cut a redirected file short
    Registers r = DosRequest(0x40);
    r.bx = StandardOutput;
    r.cx = length;
    r.dx = NearOffset(bytes);
    CallDos(r);
    if (r.carry)
        RecordError(int16_t(r.ax));
    else if (r.ax < length)
        RunOutcome(ErrorShortWrite);
}

STARTUP void Cells(const uint8_t* bytes, uint16_t length, int16_t row, int16_t column, int16_t attr) {
    if (!video.decided) DecideVideo();
    uint16_t offset = uint16_t(uint16_t(row - 1) * RowBytes + uint16_t(column - 1) * 2);
    uint8_t attribute = uint8_t(attr);
    if (!video.waitForRetrace) return PokeCells(video.segment, offset, bytes, length, attribute);
    for (uint16_t i = 0; i < length; ++i, offset = uint16_t(offset + 2))
        StoreCellInRetrace(offset, uint16_t(uint16_t(attribute) << 8 | bytes[i]));
}

void WriteConstant(const char* constant) { Write(reinterpret_cast<const uint8_t*>(constant), ZeroTerminatedLength(constant)); }

}  // namespace

STARTUP void ClearScreen() {
    Registers mode = VideoRequest(0x0F);
    Interrupt(VideoBios, mode);
    uint8_t columns = uint8_t(mode.ax >> 8);
    int16_t rows = PlainRows;
    if (!Monochrome() && EgaOrVga()) rows = int16_t(PeekByte(BiosData, LastRowByte) + 1);

    Registers scroll = VideoRequest(0x06, 0x00);
    scroll.bx = uint16_t(uint16_t(ClearAttribute) << 8);
    scroll.cx = 0x0000;
    scroll.dx = uint16_t(uint16_t(rows - 1) << 8 | uint8_t(columns - 1));
    Interrupt(VideoBios, scroll);

    Registers home = VideoRequest(0x02);
    Interrupt(VideoBios, home);
}

STARTUP void WriteCells(const Text& text, int16_t row, int16_t column, int16_t attr) {
    Cells(text.Bytes(), LengthOf(text), row, column, attr);
}

STARTUP void WriteCells(const char* constant, int16_t row, int16_t column, int16_t attr) {
    Cells(reinterpret_cast<const uint8_t*>(constant), ZeroTerminatedLength(constant), row, column, attr);
}

void MoveCursor(int16_t row, int16_t column) {
    Registers mode = VideoRequest(0x0F);
    Interrupt(VideoBios, mode);
    Registers place = VideoRequest(0x02);
    place.bx = uint16_t(mode.bx & 0xFF00);
    place.dx = uint16_t(uint16_t(uint8_t(row - 1)) << 8 | uint8_t(column - 1));
    Interrupt(VideoBios, place);
}

void PrintText(const Text& text) { Write(text.Bytes(), LengthOf(text)); }

void PrintText(const char* constant) { WriteConstant(constant); }

void EndLine() { Write(LineEnd, sizeof LineEnd); }

void PrintLine(const Text& text) {
    PrintText(text);
    EndLine();
}

void PrintLine(const char* constant) {
    WriteConstant(constant);
    EndLine();
}

void PrintNumber(int32_t n) {
    PrintText(FormatNumber(n));
    Write(Space, sizeof Space);
}

void Beep() {
    // Sent through the BIOS, so the bell byte never lands in redirected output.
    Registers r = VideoRequest(0x0E, Bell);
    Interrupt(VideoBios, r);
}
