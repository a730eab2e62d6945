// SPDX-License-Identifier: MIT
#pragma once
#include <string>

namespace velmora::posix {

enum class InstanceLock {
    Held,         // this process holds it now, until it ends
    HeldElsewhere,  // another process of this user holds it
    Unavailable,  // no lock could be taken; the reason is in the error text
};

// The single-instance lock: a file locked for the life of the process in the user's runtime
// folder ($XDG_RUNTIME_DIR, else velmora3d-UID in $TMPDIR or /tmp, made with mode 0700 when missing). The
// folder is used only when it is a real folder owned by this user that no one else may enter
// (mode 0700): a folder someone else made or can write to could hold their lock, or a link
// that turns the lock file into one of ours elsewhere. The lock file is never followed through
// a link.
InstanceLock acquireInstanceLock(const std::string& name, std::string& error);

}  // namespace velmora::posix
