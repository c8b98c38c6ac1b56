// harness.h: what the host tests share: a fresh simulated PC, drives in temporary folders, typed
// keys, and starting the program from the bytes of a built INSTALL.COM.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "installer/installer.h"
#include "platform/sim/sim.h"

namespace harness {

// A temporary host folder, removed with everything in it.
class Folder {
public:
    Folder();
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::string& path() const { return path_; }
    void Write(const std::string& name, const std::string& bytes) const;   // name relative, '/' separated
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    std::vector<std::string> List(const std::string& directory = "") const;  // sorted names

private:
    std::string path_;
};

// Resets sim::NextRun() to a default machine with the installer on it and the delivered
// configuration; the test gives the drives.
void FreshSetup();

// Makes `folder` the current drive C:, where the program may make the file writes `mayWrite`
// admits, and starts the machine afresh.
void WorkOnDriveC(const Folder& folder, sim::Guest::Rule mayWrite);

// Appends keystrokes the user types: each byte one key (character, scan code 0); "\r" is Enter.
void Type(const std::string& keys);
uint16_t Key(uint8_t character, uint8_t scan = 0);

std::string ReadFile(const std::string& hostPath);
// Every file and folder below `folder` by relative path: a file's bytes, "/" for a folder.
std::map<std::string, std::string> Contents(const std::string& folder);
std::string BuiltProgram();     // the bytes of the built INSTALL.COM

// Where the configuration block of `programFile` starts: its first marker in the window setup
// searches (all of a shorter file); npos when it has none.
size_t BlockAt(const std::string& programFile);

// Makes the configuration block of `programFile` the one the next started program carries, as if
// DOS had loaded and unpacked that file. The default is the delivered block.
void LoadProgramImage(const std::string& programFile);
void LoadDeliveredImage();

// The delivered configuration block with its area holding `fields` (ten values, in field order) as
// setup composes them; a program image for LoadProgramImage.
std::string ConfiguredImage(const std::vector<std::string>& fields);

// A test fixture with a fresh machine and a clean text space.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    uint64_t straysBefore_ = 0;
};

}  // namespace harness
