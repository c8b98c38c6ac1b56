// fuzz.h: what the fuzz targets share: a property check that stops the run, texts from host strings,
// the installer's simulated PC, and configuration blocks made from the fuzzer's bytes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/installer.h"
#include "tests/installer_guest.h"

// A violated property is a finding: abort() makes libFuzzer keep the input that caused it.
#define REQUIRE(condition) ((condition) ? void(0) : fuzz::Violated(#condition, __FILE__, __LINE__))

namespace fuzz {

[[noreturn]] inline void Violated(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property violated: %s\n", file, line, what);
    std::abort();
}

inline std::string Str(const Text& t) { return std::string(reinterpret_cast<const char*>(t.Bytes()), LengthOf(t)); }
inline Text Bytes(const std::string& s) { return Text(s.data(), uint16_t(s.size())); }

// What a text costs in the text space.
inline uint32_t Cost(const std::string& s) { return s.empty() ? 0 : uint32_t(s.size()) + 2; }

// The target's own folder for its drive C:, made once under TMPDIR (best a memory file system) and
// removed when the fuzzer ends.
inline const std::string& Folder() {
    static const std::string* folder = [] {   // never destroyed: the removal at exit still needs it
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qxfuzz-XXXXXX";
        auto* made = new std::string(mkdtemp(pattern.data()));
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return made;
    }();
    return *folder;
}

// A default simulated PC with the installer on it.
inline sim::Setup InstallerMachine() {
    sim::Setup setup;
    setup.guest = installer_guest::Installer();
    return setup;
}

// Nothing may stay held between two inputs: a leak would show as less free space on the next one.
inline void RequireEmptyTextSpace() { REQUIRE(TextSpaceFree() == TextSpaceSize()); }

// A configuration block from the fuzzer's bytes. The first byte chooses the form:
// odd: well formed: the rest split at its 00h bytes into records, each with a tag, then the end word;
// even: the rest as it is, so that it may end anywhere, inside a record or without an end word.
struct Block {
    std::vector<uint8_t> bytes;            // exactly the block: a read past it is a finding
    bool wellFormed = false;
    std::vector<std::string> records;      // the record texts, when well formed
};

inline Block MakeBlock(const uint8_t* data, size_t size) {
    Block b;
    if (size == 0) return b;
    b.wellFormed = data[0] & 1;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (rest.size() > 20000) rest.resize(20000);   // keeps every block within 16-bit offsets
    if (!b.wellFormed) {
        b.bytes.assign(rest.begin(), rest.end());
        return b;
    }
    for (size_t from = 0;;) {
        size_t end = rest.find('\0', from);
        b.records.push_back(rest.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) break;
        from = end + 1;
    }
    for (size_t r = 0; r < b.records.size(); ++r) {
        b.bytes.push_back(uint8_t(r));   // tags are never FFFFh
        b.bytes.push_back(0x08);
        b.bytes.insert(b.bytes.end(), b.records[r].begin(), b.records[r].end());
        b.bytes.push_back(0);
    }
    b.bytes.push_back(0xFF);
    b.bytes.push_back(0xFF);
    return b;
}

}  // namespace fuzz
