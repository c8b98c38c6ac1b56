// output_folder_test.cpp: a build's output folder is written whole or not at all: which folders it
// may go into or replace, and a refusal or an interrupt leaving the folder as it was and no work
// folder beside it, in build and in try, whose --json still says it was interrupted.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "qxconf_run.h"

// Handed to posix_spawn below, so that a child gets the environment as it stands at that moment;
// the try-out at the end sets TMPDIR that way.
extern char** environ;

namespace {

using namespace qxconf_run;
namespace fs = std::filesystem;

// Every file below `folder` with its bytes, hidden ones too; none where there is no folder.
std::map<std::string, std::string> Contents(const std::string& folder) {
    return fs::exists(folder) ? harness::Contents(folder) : std::map<std::string, std::string>{};
}

// Names in `folder` that a run's work folder would have.
std::vector<std::string> WorkFolders(const std::string& folder) {
    // Looks at the folder's own entries, not below them. The dash matters: the marker .qxconf does
    // not contain "qxconf-" and is not taken for a work folder.
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find("qxconf-") != std::string::npos) found.push_back(entry.path().filename());
    return found;
}

// Starts qxconf with `arguments`, its standard output into the file `out`.
pid_t Start(const std::vector<std::string>& arguments, const char* out = "/dev/null") {
    std::vector<std::string> all = {QXCONF_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Waits until `ready` holds (at most 20 s), then interrupts the child as Ctrl-C does; its status.
int InterruptWhen(pid_t child, const std::function<bool()>& ready) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // An expectation and not an assertion: after a timeout the child is still interrupted and
    // waited for, rather than left running behind the test.
    EXPECT_TRUE(ready()) << "the moment to interrupt never came";
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    // The raw status of waitpid, so that callers can tell an end by the signal from an exit code.
    return status;
}

TEST_F(ReleaseFileTest, WritesOnlyIntoANewOrEmptyFolderOrOneItWroteWithForce) {
    // This build is the reference. Each accepted case must produce the same files, and two cases
    // start from a copy of it as their earlier build.
    ASSERT_EQ(Build(Every("built")).status, 0);
    const struct {
        const char* name;
        std::map<std::string, std::string> before;   // the folder out is as the run starts; "-" for none
        bool force;
        const char* refusal;                         // empty when it is written
    } cases[] = {
        {"new, in a new parent", {{"-", ""}}, false, ""},
        {"empty", {}, false, ""},
        {"someone else's", {{"NOTES.TXT", "mine"}}, false, "out: not an empty folder; the release goes into a new or empty one\n"},
        {"someone else's, forced", {{"NOTES.TXT", "mine"}}, true, "out: --force replaces only a folder that qxconf wrote (it holds .qxconf), and this one does not\n"},
        {"an earlier build", Contents(release.path() + "/built"), false, "out: not an empty folder; the release goes into a new or empty one, or --force replaces this one, which qxconf wrote\n"},
        {"an earlier build, forced", Contents(release.path() + "/built"), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        harness::Folder parent;
        // The path ends in "out" either way. The expected refusal relies on it: it cuts those
        // three characters off and appends a text that begins with "out: ".
        std::string out = parent.path() + (c.before.count("-") ? "/new/out" : "/out");
        if (!c.before.count("-")) fs::create_directory(out);
        for (const auto& [name, bytes] : c.before)
            if (name != "-" && bytes != "/") parent.Write("out/" + name, bytes);
        if (c.before.count("DISK1.IMG")) parent.Write("out/STALE.TXT", "from before");   // a replaced folder keeps nothing
        // Taken after STALE.TXT is in place, so a refused run has to keep that file too, while a
        // forced one must lose it to match the reference.
        std::map<std::string, std::string> before = Contents(out);
        release.Write("qx.toml", Every(out));
        std::vector<std::string> arguments = {"build", release.path() + "/qx.toml"};
        if (c.force) arguments.push_back("--force");
        Result r = Qxconf(scratch, arguments);
        if (*c.refusal) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "qxconf: " + release.path() + "/qx.toml:3: " + out.substr(0, out.size() - 3) + c.refusal);
            EXPECT_EQ(Contents(out), before);
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(Contents(out), Contents(release.path() + "/built"));
        }
        // A work folder would stand beside the output folder, so the parent is searched, after
        // success and refusal alike.
        EXPECT_EQ(WorkFolders(fs::path(out).parent_path()), std::vector<std::string>{});
    }
}

TEST_F(QxconfTest, DisksKeepsTheOutputFolderRulesOfBuild) {
    harness::Folder product;
    product.Write("GAME.DAT", "game");
    std::string out = work.path() + "/out";
    std::vector<std::string> disks = {"disks", file, "--size", "360K", "--out", out, "--product", product.path()};
    ASSERT_EQ(Qxconf(scratch, disks).status, 0);
    std::map<std::string, std::string> written = Contents(out);
    EXPECT_NE(written[".qxconf"].find("\"GAME.DAT\""), std::string::npos) << "what the release installs, for try";
    Result again = Qxconf(scratch, disks);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "qxconf: " + out + ": not an empty folder; the release goes into a new or empty one, or --force replaces this one, which qxconf wrote\n");
    // --force stays in the list for the runs that follow. The first of them replaces the folder
    // with the same bytes; the last is refused in spite of it, because without .qxconf the folder
    // no longer counts as the tool's own.
    disks.push_back("--force");
    EXPECT_EQ(Qxconf(scratch, disks).status, 0);
    EXPECT_EQ(Contents(out), written);
    fs::remove(out + "/.qxconf");
    Result theirs = Qxconf(scratch, disks);
    EXPECT_EQ(theirs.status, 1);
    EXPECT_EQ(theirs.err, "qxconf: " + out + ": --force replaces only a folder that qxconf wrote (it holds .qxconf), and this one does not\n");
    EXPECT_EQ(WorkFolders(work.path()), std::vector<std::string>{});
}

TEST_F(ReleaseFileTest, ARefusalWhileWritingLeavesTheFolderAsItWas) {
    fs::create_directory(release.path() + "/out");
    release.Write("product/LONGFILENAME.TXT", "no DOS name");
    std::string text = Every(release.path() + "/out");
    const std::string copy = "product = \"product\"\n";
    // replace changes `text` and returns it, so Build gets the pack version. Were the product line
    // ever missing, find would give npos and replace would throw, rather than build the wrong
    // mode.
    Result r = Build(text.replace(text.find(copy), copy.size(), "pack = \"product\"\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("LONGFILENAME.TXT is no DOS name"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(release.path() + "/out"));
    EXPECT_EQ(WorkFolders(release.path()), std::vector<std::string>{});
}

TEST_F(ReleaseFileTest, AnInterruptWhilePackingLeavesTheEarlierBuildAndNoWorkFolder) {
    // Six megabytes that deflate cannot shrink: packing them onto 360K disks takes seconds.
    std::string noise(6 << 20, '\0');
    // A fixed seed gives the same noise on each run. The top byte of the state is used, as the low
    // bits of such a generator repeat quickly; the first state is 3,429,651,764, which gives the
    // byte CCh.
    uint32_t state = 7;
    for (char& c : noise) c = char((state = state * 1103515245u + 12345u) >> 24);
    release.Write("product/NOISE.DAT", noise);
    std::string text = Every(release.path() + "/out");
    const std::string copy = "product = \"product\"\n";
    text.replace(text.find(copy), copy.size(), "pack = \"product\"\n");
    // The line is 22 characters long with its newline. Its 2,000,000 bytes are less than the noise
    // takes, and a value that is too small would be refused before any packing.
    text.replace(text.find("SpaceNeeded = 2000000\n"), 22, "");
    release.Write("qx.toml", text);
    // The earlier build is made from a small file to be quick. The noise comes back only for the
    // build that is interrupted.
    release.Write("product/NOISE.DAT", "small at first");
    ASSERT_EQ(Qxconf(scratch, {"build", release.path() + "/qx.toml"}).status, 0);
    std::map<std::string, std::string> before = Contents(release.path() + "/out");
    release.Write("product/NOISE.DAT", noise);

    pid_t build = Start({"build", release.path() + "/qx.toml", "--force"});
    // The packing runs in the work folder before any image is written there.
    int status = InterruptWhen(build, [&] {
        // The first test guards work[0] while there is no work folder yet. Once an image exists
        // the packing is over, and the moment would be missed.
        std::vector<std::string> work = WorkFolders(release.path());
        return !work.empty() && !fs::exists(release.path() + "/" + work[0] + "/DISK1.IMG");
    });
    // The process has to end by SIGINT itself, so that a calling shell sees an interrupt and not
    // an ordinary failure.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(Contents(release.path() + "/out"), before);
    EXPECT_EQ(WorkFolders(release.path()), std::vector<std::string>{});
}

// Waits until the child, or a program it started, writes into the pipe `fifo`, or the child ends
// first; then interrupts it as Ctrl-C does. Its status.
int InterruptOnWord(pid_t child, const std::string& fifo) {
    int word = open(fifo.c_str(), O_RDONLY | O_NONBLOCK), ended = int(syscall(SYS_pidfd_open, child, 0));
    pollfd watched[] = {{word, POLLIN, 0}, {ended, POLLIN, 0}};
    // A backstop only: the word comes as soon as the stand-in runs, whatever the machine's load.
    EXPECT_EQ(poll(watched, 2, 300000), 1);
    EXPECT_TRUE(watched[0].revents & POLLIN) << "the child ended, or never started the program";
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    close(word);
    close(ended);
    return status;
}

TEST_F(ReleaseFileTest, AnInterruptedTryLeavesNoWorkFolderAndSaysSoInJson) {
    ASSERT_EQ(Build(Every("out")).status, 0);
    // A stand-in for DOSBox 0.74 that says when it runs and then never ends.
    std::string fifo = release.path() + "/started";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    release.Write("dosbox", "#!/bin/sh\n[ \"$1\" = --version ] && echo 'DOSBox version 0.74' && exit 0\necho running >" + fifo + "\nexec sleep 60\n");
    fs::permissions(release.path() + "/dosbox", fs::perms::owner_all);
    harness::Folder temporary;
    setenv("TMPDIR", temporary.path().c_str(), 1);
    // Standard output a file, as in a script: the interrupted status is written all the same.
    std::string out = release.path() + "/try.json";
    pid_t run = Start({"try", release.path() + "/out", "--headless", "--json", "--dosbox", release.path() + "/dosbox"},
                      out.c_str());
    unsetenv("TMPDIR");
    int status = InterruptOnWord(run, fifo);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(fs::is_empty(temporary.path()));
    nlohmann::json said = nlohmann::json::parse(release.Read("try.json"), nullptr, false);
    EXPECT_TRUE(said.is_object() && said["status"] == "interrupted") << release.Read("try.json");
}

}  // namespace
