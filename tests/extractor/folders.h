// folders.h: host folders for the extractor's tests: a temporary folder that goes with its
// contents, and whole files written and read by '/'-separated names inside it.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace folders {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/qxextract-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::string& path() const { return path_; }
    std::string At(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(At(name)).parent_path());
        std::ofstream(At(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const { return ReadFile(At(name)); }

private:
    std::string path_;
};

}  // namespace folders
