// progress.h: what long work tells on a terminal as it goes: a bar while the product is packed, a
// line for each disk as it is packed and as its image is written, and the time it all took. Quiet
// under --json and when standard error is no terminal, where only the result counts.
#pragma once
#include <cstddef>
#include <string>

#include "tools/qxconf/disks/pack.h"

// Called once at the start, which the time at the end counts from.
void EnableProgress(bool on);
void TellPacking(const PackStep& step);
// Takes the bar away, for a refusal to stand on a line of its own.
void ClearProgress();
void TellWritten(const std::string& image, size_t files);
// The closing line: what was done and in how long.
void TellDone(const std::string& what);
