// SPDX-License-Identifier: MIT
#include "settings/screen_saver_password.h"

namespace velmora {

// Falls back to 0 through value_or, so a missing or wrongly typed value reads as "no password".
bool screenSaveUsePassword(Registry& registry) {
    const auto v = registry.readInt32(RegistryRoot::CurrentUser, "Control Panel\\Desktop", "ScreenSaveUsePassword");
    return v.value_or(0) != 0;
}

}  // namespace velmora
