// try.h: the try-out of a release in DOSBox 0.74: the machine's folders, the run with its disk
// swaps, and the screen the run left.
#pragma once
#include "tools/qxconf/qxconf.h"

// One machine in a work folder: A: a floppy folder whose contents are swapped, C: the target,
// D: the helper programs, the batch that runs and the dump of the screen.
struct TryMachine {
    std::string dosbox;                // the program
    std::string work, a, c, d, home;
    std::vector<std::string> images;   // DISK1.IMG, DISK2.IMG, ... of the release
    bool headless;
    int limit;                         // seconds the headless run may take
};

// Empties the floppy folder (the key feeder's flag aside) and fills it with disk n's files.
void PutDisk(const TryMachine& m, size_t disk);
// Runs the batch lines in DOSBox; headless, a disk goes in at each pause of the key feeder;
// with a window, at each Enter in the terminal. `told` prints as each disk goes in. A headless
// run that takes longer than its limit is stopped and refused with TimedOut.
void RunDosBox(const TryMachine& m, const std::vector<std::string>& batch, std::ostream& told);
struct TimedOut : Refusal {
    using Refusal::Refusal;
};

// The screen as the dumper saw it: rows of text, the current directory, the exit word; and for a
// picture its cells, the adapter's font and the key feeder's snapshot of the entry screen (empty
// when it took none), each part as DUMP.COM wrote it.
struct Screen {
    std::vector<std::string> rows;   // UTF-8, trailing spaces removed
    std::string directory;
    int exitCode;
    std::string bios, video, font, entryBios, entryVideo;
};
Screen ReadScreen(const std::string& dump);
// The rows of the screen that the key feeder last wrote while the run waited for a key (a BIOS
// data area and video memory, as its snapshot holds them); none when it wrote none.
std::vector<std::string> WatchedScreen(const std::string& file);
// The columns and rows of the text mode that a BIOS data area names.
struct ScreenSize {
    size_t columns, rows;
};
ScreenSize SizeOf(const std::string& bios);
// A PNG of the cells: 8 by 16 pixels each in the adapter's font, the attributes' colours with
// blinking off, the cursor as an underline.
void WriteScreenPng(const std::string& path, const std::string& bios, const std::string& video, const std::string& font);
