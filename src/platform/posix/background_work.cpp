// SPDX-License-Identifier: MIT
#include "platform/background_work.h"

#include <system_error>
#include <thread>

namespace velmora {

struct BackgroundWork::Thread {
    std::thread thread;
};

BackgroundWork::BackgroundWork(std::function<void()> work) {
    try {
        thread_ = std::make_unique<Thread>();
        thread_->thread = std::thread(std::move(work));
    } catch (const std::system_error&) {
        thread_.reset();
        work();  // no thread to be had: the same work, in line
    }
}

BackgroundWork::~BackgroundWork() { wait(); }

void BackgroundWork::wait() {
    if (thread_ && thread_->thread.joinable()) thread_->thread.join();
}

}  // namespace velmora
