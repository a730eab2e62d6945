// SPDX-License-Identifier: MIT
#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/null/memory_profile_store.h"
#include "platform/null/memory_registry.h"
#include "platform/null/null_window.h"
#include "platform/null/simulated_time.h"
#include "platform/saver_system.h"

namespace velmora {

// The smallest port: a simulated clock, the registry and the settings file in memory, windows
// with no screen, and errors kept in a list. GL comes from the offscreen factory when one is
// given (the tests give EGL's); without it, windows have no GL and recordings cannot be made.
class NullSystem final : public SaverSystem {
public:
    std::function<std::unique_ptr<OffscreenTarget>(int width, int height, std::string& error)> offscreen;
    // Called with each window made, before the run uses it, so a test can script it.
    std::function<void(NullWindow&)> windowMade;

    std::unique_ptr<SaverWindow> createWindow(int width, int height, const std::string& title,
                                              std::string& error) override;
    std::unique_ptr<OffscreenTarget> createOffscreen(int width, int height, std::string& error) override;
    TimeSource& time() override { return clock; }

    bool createInstanceLock(const std::string& name) override;
    bool passwordRequired() override;
    std::optional<bool> verifyPassword() override { return passwordAnswer; }
    void changePassword(std::int64_t parentWindow) override { passwordChangedFor.push_back(parentWindow); }

    // The settings file the registry names, read as on every other port.
    Settings readSettings() override;
    bool runSettingsDialog(std::int64_t ownerWindow, std::string& error) override;
    bool terminationRequested() override { return terminate || (terminateWhen && terminateWhen()); }
    void reportError(const std::string& text) override { errors.push_back(text); }

    SimulatedTime clock;
    MemoryRegistry registry;
    MemoryProfileStore profiles;
    std::set<std::string> locksHeldElsewhere;
    std::optional<bool> passwordAnswer;
    std::vector<std::int64_t> passwordChangedFor;
    bool dialogShows = true;
    std::vector<std::int64_t> dialogsShown;
    bool terminate = false;
    std::function<bool()> terminateWhen;
    std::vector<std::string> errors;
    std::string lastTitle;
};

}  // namespace velmora
