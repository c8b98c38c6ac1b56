// target_place.h: where the target stands against the directories the files come from, told by
// the directories themselves, and making the target the current directory.
#pragma once
#include "runtime/runtime.h"

enum class Place : uint8_t {
    Apart,
    Same,         // a file made in the target shows in one of the sources
    Unwritable,   // no file could be made in the target, so nothing tells
    ProbeKept,    // the file made could not be removed again
};

// Makes a file in the directory `target`, of a name that none of the directories holds, looks
// for it in each of the `count` directories of `sources`, and removes it. Paths with or without
// their trailing backslash. `probe` gets the file's path (for the message of ProbeKept).
Place ProbePlace(const Text& target, const Text* sources, uint16_t count, Text& probe);

// Whether the disk of the drive can be taken out, by DOS's word where it has one; else A: and B:,
// the floppy drives of every PC.
bool IsRemovable(const Text& drive);

// Makes `path` (a full path, no trailing backslash but the root's) the current directory of the
// current drive, through DOS where a command did not; whether DOS then says it is.
bool MakeCurrent(const Text& path);
