// SPDX-License-Identifier: MIT
#pragma once

namespace velmora::posix {

// SIGTERM and SIGINT ask the program to end at its next turn. Once it has finished cleanly, it
// ends by that same signal with the default action, so a parent (a screen-saver manager) sees
// the death it asked for rather than a normal exit.
void installTerminationHandlers();
// From now on, a program that a termination signal asked to end and that has not ended half a
// second later (stuck in a wait on a window system that has stopped answering) is ended by
// that signal there and then: whoever ends us must not depend on the display's health.
void endStuckRunsOnTermination();
// The signal that asked the program to end; 0 while none did.
int terminationSignal();
// For code that took the signal through a handler of its own (a toolkit's main loop).
void noteTerminationSignal(int sig);
// Ends the process by the recorded signal, if there is one; returns otherwise.
void endByTerminationSignal();
// Ends the process at once, without unwinding: by the recorded signal, else with status.
[[noreturn]] void endNow(int status);

}  // namespace velmora::posix
