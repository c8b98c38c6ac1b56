// whole_file.h: the host tools' one reader of a whole file: a file that is missing or cannot be
// read whole is an error that names it, never an empty result.
#pragma once
#include <stdexcept>
#include <string>

struct UnreadableFile : std::runtime_error {
    using runtime_error::runtime_error;
};

// Every byte of the file at `path`; UnreadableFile, "PATH: cannot be read: REASON", when it cannot
// be opened or read to its end (a folder among them).
std::string ReadWholeFile(const std::string& path);
