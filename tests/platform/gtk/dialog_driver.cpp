// SPDX-License-Identifier: MIT
// Shows the settings dialog on a given settings file, so tests can drive it without the program.
//   velmora_dialog_driver [--url ADDRESS] [--picture FILE] INI_PATH
// Exits 0 once the dialog has closed, 1 when it could not be shown, 2 on bad arguments.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/gtk/settings_dialog.h"
#include "platform/posix/file_profile_store.h"
#include "platform/posix/posix_paths.h"

#ifndef VELMORA_CAMPAIGN_URL
#define VELMORA_CAMPAIGN_URL "https://velmora.example/"
#endif

namespace {

int usage() {
    std::fprintf(stderr, "usage: velmora_dialog_driver [--url ADDRESS] [--picture FILE] INI_PATH\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string url = VELMORA_CAMPAIGN_URL;
    std::string pictureFile;
    std::string iniPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--url" || a == "--picture") && i + 1 < argc) {
            (a == "--url" ? url : pictureFile) = argv[++i];
        } else if (!a.empty() && a[0] != '-' && iniPath.empty()) {
            iniPath = a;
        } else {
            return usage();
        }
    }
    if (iniPath.empty()) return usage();

    // A picture file replaces the built-in one, so tests can hand the dialog damaged bytes.
    std::vector<std::byte> pictureBytes;
    if (!pictureFile.empty()) {
        std::ifstream in(pictureFile, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "velmora_dialog_driver: cannot read %s\n", pictureFile.c_str());
            return 2;
        }
        for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) pictureBytes.push_back(std::byte(*it));
    }

    velmora::posix::FileProfileStore store;
    velmora::gtk::SettingsDialogEnv env;
    env.campaignUrl = url;
    env.picture = pictureFile.empty() ? velmora::embeddedAsset("dialog") : std::span<const std::byte>(pictureBytes);
    // A given picture stands alone: a dense screen then shows it too, not the built-in 2x one.
    if (pictureFile.empty()) env.densePicture = velmora::embeddedAsset("dialog_2x");
    env.place = velmora::fixedSettingsPlace(iniPath);
    env.fileExists = [](const std::string& p) { return velmora::posix::fileExists(p); };
    env.store = &store;
    const auto notices = velmora::embeddedAsset("NOTICES");
    env.notices = std::string_view(reinterpret_cast<const char*>(notices.data()), notices.size());

    std::string error;
    if (!velmora::gtk::runSettingsDialog(env, error)) {
        std::fprintf(stderr, "velmora_dialog_driver: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
