// SPDX-License-Identifier: MIT
#include "platform/posix/termination.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace velmora::posix {

namespace {

// Records the signal that asked the program to end, so that the process can later die by it. The
// handler stores the number and arms a one-shot timer; ordinary code is left to notice the number
// and finish, and if it takes too long the SIGALRM handler ends the process. The timer must be set
// up before the signal arrives, or nothing is armed.
volatile sig_atomic_t gSignal = 0;
volatile sig_atomic_t gWatchdogReady = 0;
timer_t gWatchdog{};
constexpr long kStuckAfterNs = 500'000'000;

// Only async-signal-safe calls from here on.
[[noreturn]] void endBySignalNow(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    // A blocked signal, as it is inside its own handler, would only stay pending after raise.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void onTerminate(int sig) {
    // Later signals replace the number but do not restart the timer, so repeats cannot postpone
    // the end.
    const bool first = gSignal == 0;
    gSignal = sig;
    if (first && gWatchdogReady) {
        itimerspec due{};
        due.it_value.tv_nsec = kStuckAfterNs;
        timer_settime(gWatchdog, 0, &due, nullptr);
    }
}

void onWatchdog(int) { endBySignalNow(gSignal ? gSignal : SIGTERM); }

}  // namespace

void endStuckRunsOnTermination() {
    if (gWatchdogReady) return;
    struct sigaction sa {};
    sa.sa_handler = onWatchdog;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
    sigevent ev{};
    ev.sigev_notify = SIGEV_SIGNAL;
    ev.sigev_signo = SIGALRM;
    if (timer_create(CLOCK_MONOTONIC, &ev, &gWatchdog) == 0) gWatchdogReady = 1;
}

void installTerminationHandlers() {
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

int terminationSignal() { return gSignal; }

void noteTerminationSignal(int sig) {
    if (sig == SIGTERM || sig == SIGINT) gSignal = sig;
}

void endByTerminationSignal() {
    const int sig = gSignal;
    if (sig == 0) return;
    // Done here because fflush is not async-signal-safe and endBySignalNow also runs inside a
    // handler.
    std::fflush(nullptr);
    endBySignalNow(sig);
}

void endNow(int status) {
    endByTerminationSignal();
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace velmora::posix
