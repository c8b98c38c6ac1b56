// read_whole.cpp: reads a host file whole, for the packer and the web page alike.
#include <fstream>
#include <sstream>

#include "tools/qxconf/qxconf.h"

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) throw Refusal(path + ": cannot be read");
    return bytes.str();
}
