// output.cpp: what the commands print besides their own words (field text as JSON characters, the
// JSON itself), what another program printed, and the work folder of a run.
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "tools/qxconf/qxconf.h"
#include "tools/qxconf/support/interrupt.h"

extern char** environ;

std::string JsonText(const std::string& cp437) {
    iconv_t convert = iconv_open("UTF-8", "CP437");
    if (convert == iconv_t(-1)) throw Refusal("the C library cannot convert code page 437");
    std::string in = cp437, out(cp437.size() * 3, '\0');   // no character takes more than three bytes
    char *from = in.data(), *to = out.data();
    size_t left = in.size(), room = out.size();
    size_t done = iconv(convert, &from, &left, &to, &room);
    iconv_close(convert);
    if (done == size_t(-1)) throw Refusal("a value cannot be shown in code page 437");
    out.resize(out.size() - room);
    return out;
}

std::string Dumped(const Json& data) { return data.dump(2, ' ', false, Json::error_handler_t::replace); }

Json Listed(const std::vector<Problem>& problems) {
    Json listed = Json::array();
    for (const Problem& p : problems)
        listed.push_back({{"file", p.file.empty() ? Json() : Json(p.file)}, {"line", p.line ? Json(p.line) : Json()}, {"message", p.message}});
    return listed;
}

namespace {

// The last line a program wrote into `file`, as ": line"; empty when it wrote none.
std::string LastLine(FILE* file) {
    rewind(file);
    std::string last;
    char line[512];
    while (fgets(line, sizeof line, file))
        if (std::string text = Printable(std::string(line, strcspn(line, "\r\n"))); !text.empty()) last = text;
    return last.empty() ? "" : ": " + last;
}

}  // namespace

std::string Output(const std::vector<std::string>& command, const std::string& missing) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw Refusal("no pipe for " + command[0]);
    // What it says on its standard error is kept for the one line of a failure, not shown as it stands.
    std::unique_ptr<FILE, int (*)(FILE*)> errors(tmpfile(), fclose);
    if (!errors) throw Refusal("no scratch file for what " + command[0] + " says");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(errors.get()), 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child;
    int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string printed;
    char buffer[4096];
    for (ssize_t n; started == 0 && ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR));)
        if (n > 0) printed.append(buffer, size_t(n));
    close(pipeEnds[0]);
    if (started != 0) throw Refusal(command[0] + " cannot be started: " + missing);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    StopIfInterrupted();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string& a : command) line += (line.empty() ? "" : " ") + a;
        throw ToolFailed("failed: " + line + LastLine(errors.get()));
    }
    return printed;
}

WorkFolder::WorkFolder(const std::string& inside, const std::string& name) : path(inside + "/" + name + "XXXXXX") {
    if (!mkdtemp(path.data())) throw Refusal(inside + ": no work folder can be made there: " + strerror(errno));
}

WorkFolder::~WorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}
