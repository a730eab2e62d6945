#pragma once
#include <string>

namespace velmora::posix {

// A lock held for the life of the process in the user's runtime folder; false when another
// process of the same user holds it.
bool acquireInstanceLock(const std::string& name);

}  // namespace velmora::posix
