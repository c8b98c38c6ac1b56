// qxconf_run.cpp: the shared helpers and fixtures of the qxconf tests.
#include "qxconf_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qxconf_run {


// Runs qxconf with `arguments`, capturing what it prints.
Result Qxconf(const harness::Folder& scratch, const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {QXCONF_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string out = scratch.path() + "/out.txt", err = scratch.path() + "/err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child;
    int status = -1;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, harness::ReadFile(out), harness::ReadFile(err)};
}

std::string Shell(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    if (pipe) pclose(pipe);
    return output;
}

// What the DOS program reads from the block of `program` when it starts.
std::vector<std::string> FieldsAsLoaded(const std::string& program) {
    harness::LoadProgramImage(program);
    for (Text& field : Config.field) field = Text();
    LoadEmbeddedConfig();
    std::vector<std::string> fields;
    for (Text& field : Config.field) {
        fields.emplace_back(reinterpret_cast<const char*>(field.Bytes()), LengthOf(field));
        field = Text();
    }
    harness::LoadDeliveredImage();
    return fields;
}

size_t AreaOffset(const std::string& program) { return harness::BlockAt(program) + ConfigAreaOffset; }


std::string Part(char fill, size_t size) { return std::string(size, fill); }

void QxconfTest::SetUp() {
    harness::SimTest::SetUp();
    work.Write("INSTALL.COM", program);
}

std::string ReleaseFileTest::Every(const std::string& out) {
    return "# The QX release\n"
           "program = \"INSTALL.COM\"\n"
           "out = \"" + out + "\"\n"
           "\n"
           "[disks]\n"
           "size = \"360K\"\n"
           "label = \"QX \"\n"
           "cluster = 4096\n"
           "product = \"product\"\n"
           "\n"
           "[values]\n"
           "CompletionMessage = \"Type QX to start.\"\n"
           "StuffText = \"qx\"\n"
           "ExitInTarget = true\n"
           "SpaceNeeded = 2000000\n"
           "ExecuteStuff = false\n"
           "ScreenColor = \"white on blue\"\n"
           "HiliteColor = 14\n"
           "DefaultPath = 'C:\\GAMES\\QX'\n";
}

void ReleaseFileTest::SetUp() {
    QxconfTest::SetUp();
    release.Write("INSTALL.COM", program);
    for (char part : std::string("123")) release.Write("product/PART" + std::string(1, part) + ".DAT", std::string(300000, part));
    release.Write("product/README.TXT", "read me\r\n");
    struct timespec times[2] = {{981169200, 0}, {981169200, 0}};   // 2001-02-03 03:00 UTC
    utimensat(AT_FDCWD, (release.path() + "/product/README.TXT").c_str(), times, 0);
}

Result ReleaseFileTest::Build(const std::string& text) {
    release.Write("qx.toml", text);
    return Qxconf(scratch, {"build", release.path() + "/qx.toml"});
}

}  // namespace qxconf_run
