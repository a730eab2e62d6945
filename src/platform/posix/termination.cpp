// SPDX-License-Identifier: MIT
#include "platform/posix/termination.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>

namespace velmora::posix {

namespace {

volatile sig_atomic_t gSignal = 0;

void onTerminate(int sig) { gSignal = sig; }

}  // namespace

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
    std::fflush(nullptr);
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    // Not reached: the default action of both signals ends the process.
    std::_Exit(128 + sig);
}

void endNow(int status) {
    endByTerminationSignal();
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace velmora::posix
