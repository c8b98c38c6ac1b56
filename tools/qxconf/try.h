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
// with a window, at each Enter in the terminal. `told` prints as each disk goes in.
void RunDosBox(const TryMachine& m, const std::vector<std::string>& batch, std::ostream& told);

// The screen as the dumper saw it: rows of text, the current directory, the exit word.
struct Screen {
    std::vector<std::string> rows;   // UTF-8, trailing spaces removed
    std::string directory;
    int exitCode;
};
Screen ReadScreen(const std::string& dump);
