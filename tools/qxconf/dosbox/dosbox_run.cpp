// dosbox_run.cpp: runs DOSBox 0.74 for the try-out and swaps the disks as the installer asks.
// DOSBox 0.74 mounts one floppy image only, but reads a mounted floppy folder afresh at each
// search, so a disk swap is a change of that folder's files.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "tools/qxconf/dosbox/try.h"
#include "tools/qxconf/support/interrupt.h"

extern char** environ;

// tools/dosbox/dosbox-0.74.conf, the machine the try-out runs on.
extern const unsigned char Dosbox074Settings[];
extern const size_t Dosbox074SettingsSize;

namespace {

namespace fs = std::filesystem;

const char Flag[] = "WAIT.FLG";   // the key feeder's "I wait for the disk" in the floppy folder

pid_t Start(const TryMachine& m, const std::vector<std::string>& batch) {
    std::ofstream run(m.d + "/RUN.BAT", std::ios::binary);
    run << "@echo off\r\n";
    for (const std::string& line : batch) run << line << "\r\n";
    std::string conf = m.work + "/dosbox.conf";
    std::ofstream(conf) << std::string(reinterpret_cast<const char*>(Dosbox074Settings), Dosbox074SettingsSize);
    std::vector<std::string> command = {m.dosbox, "-conf", conf, "-c", "mount a " + m.a + " -t floppy", "-c", "mount c " + m.c,
                                        "-c", "mount d " + m.d, "-c", "d:", "-c", "call RUN"};
    if (m.headless) command.insert(command.end(), {"-c", "exit"});
    std::vector<char*> argv;
    for (std::string& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = {"HOME=" + m.home};
    if (m.headless) variables.insert(variables.end(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    for (char** v = environ; *v; ++v)
        if (strncmp(*v, "HOME=", 5) != 0 && !(m.headless && strncmp(*v, "SDL_", 4) == 0)) variables.push_back(*v);
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string log = m.work + "/dosbox.log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t child;
    int started = posix_spawnp(&child, m.dosbox.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) throw Refusal(m.dosbox + " cannot be started: the try-out needs DOSBox 0.74 (Debian's dosbox)");
    return child;
}

// DOSBox as it runs, with the time the headless run may take.
struct Running {
    pid_t child;
    bool headless;
    int limit;
    std::chrono::steady_clock::time_point deadline;
    bool ended = false;

    bool Ended() {
        pid_t done;
        while (!ended && (done = waitpid(child, nullptr, WNOHANG)) < 0 && errno == EINTR) {}
        ended = ended || done == child;
        StopIfInterrupted();
        if (!ended && headless && std::chrono::steady_clock::now() > deadline) {
            Stop();
            throw TimedOut("DOSBox did not finish within " + std::to_string(limit) + " s");
        }
        return ended;
    }
    void Stop() {
        if (ended) return;
        kill(child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
        ended = true;
    }
};

// Waits until the installer's need for the next disk shows: the key feeder's flag headless, an
// Enter in the terminal otherwise. False when DOSBox ended first.
bool AskedForDisk(const TryMachine& m, Running& dosbox, size_t disk, std::ostream& told) {
    if (m.headless) {
        while (!fs::exists(m.a + "/" + Flag))
            if (dosbox.Ended()) return false;
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return true;
    }
    told << "When the installer asks for DISK " << disk << ", press Enter here to put it in the drive." << std::endl;
    // Byte by byte from the descriptor: a buffered stream could hold the next Enter where poll cannot see it.
    while (!dosbox.Ended()) {
        pollfd input{0, POLLIN, 0};
        char typed;
        if (poll(&input, 1, 100) <= 0) continue;
        if (read(0, &typed, 1) != 1) break;   // the end of the input: no more swaps
        if (typed == '\n') return true;
    }
    while (!dosbox.Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return false;
}

}  // namespace

void PutDisk(const TryMachine& m, size_t disk) {
    for (const fs::directory_entry& entry : fs::directory_iterator(m.a))
        if (entry.path().filename() != Flag) fs::remove_all(entry.path());
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    Output({"mcopy", "-n", "-m", "-s", "-i", m.images[disk - 1], "::*", m.a + "/"}, "is mtools installed?");
}

void RunDosBox(const TryMachine& m, const std::vector<std::string>& batch, std::ostream& told) {
    Running dosbox{Start(m, batch), m.headless, m.limit, std::chrono::steady_clock::now() + std::chrono::seconds(m.limit)};
    try {
        for (size_t disk = 2; disk <= m.images.size() && AskedForDisk(m, dosbox, disk, told); ++disk) {
            PutDisk(m, disk);
            told << "Disk " << disk << " is in the drive" << std::endl;
            fs::remove(m.a + "/" + Flag);
        }
        while (!dosbox.Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } catch (...) {
        dosbox.Stop();
        throw;
    }
}
