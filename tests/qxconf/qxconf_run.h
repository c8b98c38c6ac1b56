// qxconf_run.h: what the tests of qxconf share: running the built tool, reading an image's files
// with mtools, what the installer reads from a configured file, and the fixtures.
#pragma once
#include <string>
#include <vector>

#include "tests/host/harness.h"

namespace qxconf_run {

struct Result {
    int status;
    std::string out, err;
};

// Runs qxconf with `arguments`, capturing what it prints into files of `scratch`.
Result Qxconf(const harness::Folder& scratch, const std::vector<std::string>& arguments);

// What a shell command prints on standard output.
std::string Shell(const std::string& command);

// What the DOS program reads from the block of `program` when it starts.
std::vector<std::string> FieldsAsLoaded(const std::string& program);

size_t AreaOffset(const std::string& program);

std::string Part(char fill, size_t size);

// A copy of the built INSTALL.COM in a folder of its own.
class QxconfTest : public harness::SimTest {
protected:
    harness::Folder work, scratch;
    std::string program = harness::BuiltProgram();
    std::string file = work.path() + "/INSTALL.COM";
    void SetUp() override;
};

// A release file with every key, its product and its program beside it.
class ReleaseFileTest : public QxconfTest {
protected:
    harness::Folder release;
    std::string Every(const std::string& out);
    void SetUp() override;
    Result Build(const std::string& text);
};

}  // namespace qxconf_run
