// SPDX-License-Identifier: MIT
#include "settings/settings_place.h"

namespace velmora {

// Supplies the place a dialog saves to, and carries out the save. A fixed place answers every find
// with the same path and remembers nothing. Saving runs in strict order: find the file, write it,
// then remember it and compose the notice, with an early return on failure.
SettingsPlace fixedSettingsPlace(std::string path) {
    SettingsPlace place;
    place.find = [path = std::move(path)] {
        IniLocation loc;
        loc.path = path;
        loc.fromRegistry = true;
        return loc;
    };
    place.remember = [](const IniLocation&) {};
    return place;
}

DialogSave saveDialogAt(ProfileStore& store, const SettingsPlace& place, const SettingsDialogModel& model) {
    DialogSave out;
    // Either callback may be unset; calling an empty std::function would throw.
    const IniLocation loc = place.find ? place.find() : IniLocation{};
    if (loc.path.empty()) {
        out.error = "Unable to save the settings: there is no home folder to keep them in.";
        return out;
    }
    SaveResult r = saveDialogModel(store, loc.path, model);
    out.ok = r.ok;
    out.error = std::move(r.error);
    // Leaving here keeps a path that could not be written from being remembered.
    if (!out.ok) return out;
    if (place.remember) place.remember(loc);
    out.notice = savedElsewhereNotice(loc);
    return out;
}

}  // namespace velmora
