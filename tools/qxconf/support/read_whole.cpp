// read_whole.cpp: a host file read whole by the host tools' one reader, its failure qxconf's refusal.
#include "tools/host/whole_file.h"
#include "tools/qxconf/qxconf.h"

std::string ReadWhole(const std::string& path) {
    try {
        return ReadWholeFile(path);
    } catch (const UnreadableFile& unreadable) {
        throw Refusal(unreadable.what());
    }
}
