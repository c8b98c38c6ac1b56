// whole_file.cpp: reads a host file whole with the system's calls, whose errors name the reason.
#include "tools/host/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

[[noreturn]] void Unreadable(const std::string& path, int error) {
    throw UnreadableFile(path + ": cannot be read: " + std::strerror(error));
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
    int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) Unreadable(path, errno);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t got = read(file, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int error = errno;
            close(file);
            Unreadable(path, error);
        }
        if (got == 0) break;
        bytes.append(buffer, size_t(got));
    }
    close(file);
    return bytes;
}
