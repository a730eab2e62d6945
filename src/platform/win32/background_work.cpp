// SPDX-License-Identifier: MIT
#include "platform/background_work.h"

namespace velmora {

// The C++ library of this build has no threads, and the imaging component would want COM set
// up on a thread of its own: the work runs in line.
struct BackgroundWork::Thread {};

BackgroundWork::BackgroundWork(std::function<void()> work) { work(); }

BackgroundWork::~BackgroundWork() = default;

void BackgroundWork::wait() {}

}  // namespace velmora
