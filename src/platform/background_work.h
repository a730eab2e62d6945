// SPDX-License-Identifier: MIT
#pragma once
#include <functional>
#include <memory>

namespace velmora {

// Work begun on another core where the port can run one; where it cannot (no threads in its
// C++ library, or none to be had), the constructor runs the work itself before it returns.
// Either way the work has finished once wait() returns, and the destructor waits too. The work
// must not throw: on another core nothing could catch it.
class BackgroundWork {
public:
    explicit BackgroundWork(std::function<void()> work);
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;
    void wait();

    struct Thread;  // the port's

private:
    std::unique_ptr<Thread> thread_;
};

}  // namespace velmora
