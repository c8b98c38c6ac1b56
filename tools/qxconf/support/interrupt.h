// interrupt.h: Ctrl-C (SIGINT), SIGTERM and SIGHUP while qxconf works: the handler only notes the
// signal; the work stops at the next point that can stop cleanly, so that the unwinding removes
// the work folders and leaves the output as it was.
#pragma once
#include <stdexcept>

struct Interrupted : std::runtime_error {
    int signal;
    explicit Interrupted(int signal);
};

void CatchInterrupts();
// Throws Interrupted once one of the signals came.
void StopIfInterrupted();
// The signal that came, or 0.
int InterruptCaught();
// Ends the process by the signal, as the shell expects of a program it interrupted.
[[noreturn]] void EndByInterrupt(const Interrupted& interrupted);
