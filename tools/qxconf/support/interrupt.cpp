// interrupt.cpp: notes the interrupting signals and turns them into an exception where work can stop.
#include "tools/qxconf/support/interrupt.h"

#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

volatile sig_atomic_t caught = 0;

void Note(int signal) { caught = signal; }

const int Signals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

Interrupted::Interrupted(int signal) : runtime_error(std::string("interrupted by SIG") + sigabbrev_np(signal)), signal(signal) {}

// Without SA_RESTART: a wait for a child or a read of the terminal returns, and its loop looks again.
void CatchInterrupts() {
    struct sigaction action = {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    for (int s : Signals) sigaction(s, &action, nullptr);
}

void StopIfInterrupted() {
    if (caught) throw Interrupted(caught);
}

int InterruptCaught() { return caught; }

void EndByInterrupt(const Interrupted& interrupted) {
    signal(interrupted.signal, SIG_DFL);
    raise(interrupted.signal);
    _Exit(128 + interrupted.signal);
}
