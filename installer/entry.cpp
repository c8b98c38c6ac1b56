// entry.cpp: the main routine up to the choice of run.
#include "installer/installer.h"

Text TypedTarget;
Text SourceDrive;

namespace {

// The fill is 128 lines of 80 cells, more than any text screen shows: one line doubled seven times.
constexpr uint16_t FillLineLength = 80;
constexpr uint8_t FillLineMark = 0xFF;
constexpr uint8_t FillDoublings = 7;

// A blank line, then the banner's two lines: the line ends held in the text, one print for all.
STARTUP_CONSTANT const char Banner[] =
    "\r\n"
    " PROGRAM INSTALLATION\r\n"
    " Copies the program from this disk to your hard disk.";

#define EDGE10 "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
#define EDGE60 EDGE10 EDGE10 EDGE10 EDGE10 EDGE10 EDGE10
constexpr int16_t BoxRow = 5, BoxColumn = 2;
constexpr uint16_t BoxWidth = 62;
STARTUP_CONSTANT const char BoxLines[][BoxWidth + 1] = {
    "\xDA" EDGE60 "\xBF",
    "\xB3" " Press ENTER to install program.  Use ARROW KEYS to edit.   " "\xB3",
    "\xB3" " Press CTRL-BREAK to CANCEL.  Subdirectory will be created. " "\xB3",
    "\xC0" EDGE60 "\xD9",
};
#undef EDGE60
#undef EDGE10

constexpr int16_t PromptRow = 10, PromptColumn = 1;   // the line above the prompt
const char Prompt[] = " PRESS ENTER to ACCEPT: ";
const char SetupWord[] = "SETUP";

STARTUP void PaintFill() {
    TextBuilder line(FillLineLength);
    uint8_t* bytes = line.Bytes();
    for (uint16_t i = 0; i < line.Capacity(); ++i) bytes[i] = i == 0 ? FillLineMark : ' ';
    Text fill = line.Finish();
    for (uint8_t i = 0; i < FillDoublings; ++i) fill = Concat(fill, fill);
    WriteCells(fill, 1, 1, ScreenAttribute);
}

STARTUP void DrawBox() {
    int16_t row = BoxRow;
    for (const char* line : BoxLines) WriteCells(line, row++, BoxColumn, BoxAttribute);
}

void AskForPath() {
    MoveCursor(PromptRow, PromptColumn);
    EndLine();
    StuffKeys(Config[DefaultPath]);
    PrintText(Prompt);
    ReadLine(TypedTarget);
    TypedTarget = UpperOf(TypedTarget);
}

}  // namespace

bool ChoosesSetup(const Text& answer) { return CompareText(answer, SetupWord) == 0; }

void ProgramMain() {
    LoadEmbeddedConfig();
    ClearScreen();
    PaintFill();
    PrintLine(Banner);
    DrawBox();
    EndStartup();   // the screen is painted: the work area takes the place of what painted it
    AskForPath();
    SourceDrive = LeftOf(ProgramPath(), 1);
    if (LengthOf(SourceDrive) == 0) SourceDrive = CurrentDrive();   // DOS 2 does not say where the program is
    if (ChoosesSetup(TypedTarget)) SetupRun();
    InstallRun();
}
