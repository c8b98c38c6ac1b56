// video.cpp: the simulated video BIOS (INT 10h), its teletype output and the CGA status port.
#include "platform/sim/services.h"

namespace sim {
namespace {

constexpr uint16_t BiosData = 0x40;
constexpr uint16_t CursorWords = 0x50;   // one word per page: column in the low byte, row in the high
constexpr uint16_t ActivePage = 0x62;
constexpr uint8_t Columns = 80;
constexpr uint16_t RowBytes = 160;
constexpr uint16_t StatusPort = 0x3DA;
constexpr uint8_t Bell = 0x07, Backspace = 0x08, LineFeed = 0x0A, Return = 0x0D;

struct AdapterKind {
    Adapter adapter;
    uint8_t mode;     // what INT 10h 0Fh reports
    uint8_t rows;
    bool egaBios;     // answers INT 10h 12h BL=10h
};

constexpr AdapterKind Kinds[] = {
    {Adapter::Monochrome, 7, 25, false},
    {Adapter::Cga, 3, 25, false},
    {Adapter::Ega25, 3, 25, true},
    {Adapter::Vga50, 3, 50, true},
};

const AdapterKind& Kind() {
    for (const AdapterKind& k : Kinds)
        if (k.adapter == NextRun().adapter) return k;
    Abort("the configured video adapter is not simulated");
}

uint8_t* Cell(unsigned row, unsigned column) { return Reach(VideoSegment(), uint16_t(row * RowBytes + column * 2), 2); }

uint16_t CursorAddress(uint8_t page) { return uint16_t(CursorWords + 2 * (page & 7)); }

void ScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
    if (right >= Columns) right = Columns - 1;
    if (top > bottom || left > right) return;
    unsigned height = bottom - top + 1u;
    if (lines == 0 || lines > height) lines = uint8_t(height);
    for (unsigned row = top; row <= bottom; ++row)
        for (unsigned column = left; column <= right; ++column) {
            uint8_t* to = Cell(row, column);
            if (row + lines <= bottom) {
                const uint8_t* from = Cell(row + lines, column);
                to[0] = from[0];
                to[1] = from[1];
            } else {
                to[0] = ' ';
                to[1] = attribute;
            }
        }
}

void SetCursor(Registers& r) { Write16(BiosData, CursorAddress(uint8_t(r.bx >> 8)), r.dx); }

void ScrollWindow(Registers& r) {
    ScrollUp(uint8_t(r.ax), uint8_t(r.bx >> 8), uint8_t(r.cx >> 8), uint8_t(r.cx), uint8_t(r.dx >> 8), uint8_t(r.dx));
}

void Teletype(Registers& r) { TeletypeOut(uint8_t(r.ax)); }

void VideoMode(Registers& r) {
    r.ax = uint16_t(Columns << 8 | Kind().mode);
    r.bx = uint16_t(Read8(BiosData, ActivePage) << 8 | (r.bx & 0xFF));
}

// Only an EGA or VGA BIOS knows function 12h; any other leaves the registers as they were.
void AlternateSelect(Registers& r) {
    if ((r.bx & 0xFF) != 0x10) Abort("INT 10h function 12h other than BL=10h is not simulated");
    if (!Kind().egaBios) return;
    r.bx = 0x0003;   // colour, 256 KB
    r.cx = 0x0009;   // no feature bits, switches 1001
}

struct Function {
    uint8_t number;
    void (*service)(Registers&);
};

constexpr Function Functions[] = {
    {0x02, SetCursor}, {0x06, ScrollWindow}, {0x0E, Teletype}, {0x0F, VideoMode}, {0x12, AlternateSelect},
};

}  // namespace

void VideoService(Registers& r) {
    uint8_t function = uint8_t(r.ax >> 8);
    for (const Function& f : Functions)
        if (f.number == function) return f.service(r);
    Abort("INT 10h function " + std::to_string(function) + " is not simulated");
}

// Like the BIOS in text mode: characters only, the cell keeps its attribute; a line scrolled in at
// the bottom takes the attribute found at the cursor.
void TeletypeOut(uint8_t character) {
    uint16_t cursor = Read16(BiosData, CursorAddress(0));
    unsigned row = cursor >> 8, column = cursor & 0xFF;
    uint8_t scrollAttribute = Cell(row, column)[1];
    switch (character) {
        case Bell: ++Machine().beeps; return;
        case Return: column = 0; break;
        case Backspace: column = column ? column - 1 : 0; break;
        case LineFeed: ++row; break;
        default:
            Cell(row, column)[0] = character;
            if (++column == Columns) {
                column = 0;
                ++row;
            }
    }
    unsigned lastRow = Kind().rows - 1u;
    if (row > lastRow && row > cursor >> 8) {
        ScrollUp(1, scrollAttribute, 0, 0, uint8_t(lastRow), Columns - 1);
        row = lastRow;
    }
    Write16(BiosData, CursorAddress(0), uint16_t(row << 8 | column));
}

// Bit 0 (display enable off: retrace) changes at every read, so each wait for it ends at once.
uint8_t PortRead(uint16_t port) {
    if (port != StatusPort) Abort("port " + std::to_string(port) + " is not simulated");
    State& s = Machine();
    if (s.interruptsEnabled) ++s.statusReadsUnmasked;
    uint8_t value = s.statusPhase;
    if (value & 1) ++s.retraceWaits;
    s.statusPhase ^= 1;
    return value;
}

}  // namespace sim
