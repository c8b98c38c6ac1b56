// output_folder.h: an output folder written whole or not at all. The files go into a work folder
// beside it, which takes its place in one rename once everything is written; a refusal, a failure
// or an interrupt leaves the output folder as it was and no work folder behind.
#pragma once
#include <functional>
#include <string>

// The file of ours in a release folder, which lets --force replace it.
extern const char OutputMarker[];

// What stands in the way of writing `out` (empty when nothing): it must be new, an empty folder,
// or with `replace` a folder holding OutputMarker, and its parent must take a work folder.
std::string OutputFolderProblem(const std::string& out, bool replace);

// Refuses with OutputFolderProblem, then has `write` fill a work folder (given as its argument),
// adds OutputMarker holding what `write` returned (none when empty), and puts the folder in the
// place of `out`.
void WriteOutputFolder(const std::string& out, bool replace, const std::function<std::string(const std::string& folder)>& write);
