// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

// The single-instance lock and the system's screen-saver password, as the screen-saver host
// asks for them. Defaults: no lock to be had (every run is the only one) and no password.
class SaverSession {
public:
    virtual ~SaverSession() = default;
    // The named single-instance lock, held until the process ends; false when another holds it.
    virtual bool createInstanceLock(const std::string&) { return true; }
    // "ScreenSaveUsePassword" of the user; a value that is not a 32-bit integer counts as 0.
    virtual bool passwordRequired() { return false; }
    // The system's password check; nullopt when the component or its entry is missing.
    virtual std::optional<bool> verifyPassword() { return std::nullopt; }
    // The system's password change (provider "SCRSAVE"); does nothing when it is missing.
    virtual void changePassword(std::int64_t /*parentWindow*/) {}
};

}  // namespace velmora
