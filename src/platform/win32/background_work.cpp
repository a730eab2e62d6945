// SPDX-License-Identifier: MIT
#include "platform/background_work.h"

#include <windows.h>

namespace velmora {

// The C++ library of this build has no std::thread: a thread of the system's own. The work sets
// up COM itself where it needs it (the imaging component's decoder does, per call).
struct BackgroundWork::Thread {
    std::function<void()> work;
    HANDLE handle = nullptr;
};

namespace {

DWORD WINAPI runWork(LPVOID p) {
    static_cast<BackgroundWork::Thread*>(p)->work();
    return 0;
}

}  // namespace

BackgroundWork::BackgroundWork(std::function<void()> work) : thread_(std::make_unique<Thread>()) {
    thread_->work = std::move(work);
    thread_->handle = CreateThread(nullptr, 0, runWork, thread_.get(), 0, nullptr);
    if (!thread_->handle) thread_->work();  // no thread to be had: the same work, in line
}

BackgroundWork::~BackgroundWork() { wait(); }

void BackgroundWork::wait() {
    if (!thread_ || !thread_->handle) return;
    WaitForSingleObject(thread_->handle, INFINITE);
    CloseHandle(thread_->handle);
    thread_->handle = nullptr;
}

}  // namespace velmora
