// SPDX-License-Identifier: MIT
#pragma once
#include "platform/registry.h"

namespace velmora {

// Whether the user's settings ask for the screen-saver password before the saver closes:
// HKEY_CURRENT_USER "Control Panel\Desktop", value "ScreenSaveUsePassword", non-zero. An absent
// key or value, or a value that is not a 32-bit integer, counts as zero so the saver always
// stays closable.
bool screenSaveUsePassword(Registry& registry);

}  // namespace velmora
