// SPDX-License-Identifier: MIT
#pragma once
#include <functional>
#include <string>

#include "settings/get_ini.h"
#include "platform/profile_store.h"
#include "settings/settings_dialog_model.h"

namespace velmora {

// How a settings dialog finds its file and keeps its path: find writes nothing, so a dialog
// that is only looked at leaves no trace; remember runs once a Save has written the file.
struct SettingsPlace {
    std::function<IniLocation()> find;
    std::function<void(const IniLocation&)> remember;
};

// A place that is always the given file, stored nowhere.
SettingsPlace fixedSettingsPlace(std::string path);

struct DialogSave {
    bool ok = false;
    std::string error;   // when !ok
    std::string notice;  // when ok and the file went somewhere other than a stored path
};

// Looks the file up afresh, writes the dialog's choices, and only then remembers the path.
DialogSave saveDialogAt(ProfileStore& store, const SettingsPlace& place, const SettingsDialogModel& model);

}  // namespace velmora
