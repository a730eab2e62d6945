// SPDX-License-Identifier: MIT
#include "platform/linux/linux_system.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/assets.h"
#include "platform/egl/egl_target.h"
#include "platform/port.h"
#include "platform/gtk/settings_dialog.h"
#include "platform/posix/file_io.h"
#include "platform/linux/power_watch.h"
#include "platform/posix/file_profile_store.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/instance_lock.h"
#include "platform/posix/posix_paths.h"
#include "platform/posix/termination.h"
#include "platform/wayland/wayland_window.h"
#include "platform/x11/x11_window.h"
#include "settings/get_ini.h"
#include "settings/settings_file.h"
#include "settings/screen_saver_password.h"

#ifndef VELMORA_CAMPAIGN_URL
#define VELMORA_CAMPAIGN_URL "https://velmora.example/"
#endif

namespace velmora::linux_desktop {

namespace {

class MonotonicTime final : public TimeSource {
public:
    double now() override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

std::string iniPath() {
    posix::FileRegistry registry;
    return get_ini(registry, posix::iniDefaults());
}

SettingsPlace settingsPlace() {
    SettingsPlace place;
    place.find = [] {
        posix::FileRegistry registry;
        return findIni(registry, posix::iniDefaults());
    };
    place.remember = [](const IniLocation& loc) {
        posix::FileRegistry registry;
        rememberIni(registry, loc);
    };
    return place;
}

}  // namespace

struct LinuxSystem::Impl {
    MonotonicTime time;
    // Kept for the close attempts, which read one value each: the file is parsed again only
    // when it changes.
    posix::FileRegistry registry;
    WindowSystem platform = WindowSystem::Auto;
    std::unique_ptr<PowerWatch> power;
};

LinuxSystem::LinuxSystem(WindowSystem platform) : impl_(std::make_unique<Impl>()) {
    impl_->platform = platform;
    posix::installTerminationHandlers();
    // A trace to a pipe whose reader has gone is a write error to report, not a reason to die.
    signal(SIGPIPE, SIG_IGN);
}

LinuxSystem::~LinuxSystem() = default;

std::unique_ptr<SaverWindow> LinuxSystem::createWindow(int width, int height, const std::string& title,
                                                       std::string& error) {
    using Platform = WindowSystem;
    const Platform platform = impl_->platform;
    // A frozen compositor or X server holds a swap or a round trip for as long as it likes.
    posix::endStuckRunsOnTermination();
    const char* waylandName = std::getenv("WAYLAND_DISPLAY");
    const bool waylandSet = (waylandName && *waylandName) || std::getenv("WAYLAND_SOCKET");
    std::string waylandError = "WAYLAND_DISPLAY is not set";
    if (platform == Platform::Wayland || (platform == Platform::Auto && waylandSet)) {
        auto win = wayland::WaylandWindow::open(nullptr, width, height, title, waylandError);
        if (win) return win;
        if (platform == Platform::Wayland) {
            error = waylandError;
            return nullptr;
        }
    }
    auto win = x11::X11Window::open(error);
    if (!win || !win->create(width, height, error)) {
        if (platform == Platform::Auto) {
            const char* x = std::getenv("DISPLAY");
            // An X server that answered is there, whatever it lacks.
            error = "no Wayland compositor (" + waylandError + ") and " +
                    (win ? error : "no X display (" + (x && *x ? error : std::string("DISPLAY is not set")) + ")");
        }
        return nullptr;
    }
    win->setTitle(title);
    return win;
}

std::unique_ptr<OffscreenTarget> LinuxSystem::createOffscreen(int width, int height, std::string& error) {
    return egl::EglTarget::create(width, height, error);
}

TimeSource& LinuxSystem::time() { return impl_->time; }

bool LinuxSystem::createInstanceLock(const std::string& name) {
    std::string error;
    switch (posix::acquireInstanceLock(name, error)) {
        case posix::InstanceLock::Held: return true;
        case posix::InstanceLock::HeldElsewhere: return false;
        case posix::InstanceLock::Unavailable: break;
    }
    // Better one saver too many than none, or one that another user can keep from starting.
    reportError(error);
    return true;
}

bool LinuxSystem::passwordRequired() { return screenSaveUsePassword(impl_->registry); }

Settings LinuxSystem::readSettings() {
    posix::FileProfileStore store;
    const std::string path = iniPath();
    return velmora::readSettings(store, path, posix::fileExists(path));
}

bool LinuxSystem::runSettingsDialog(std::int64_t, std::string& error) {
    posix::FileProfileStore store;
    gtk::SettingsDialogEnv env;
    env.campaignUrl = VELMORA_CAMPAIGN_URL;
    env.picture = embeddedAsset("dialog");
    env.densePicture = embeddedAsset("dialog_2x");
    env.place = settingsPlace();
    env.fileExists = [](const std::string& path) { return posix::fileExists(path); };
    env.store = &store;
    const auto notices = embeddedAsset("NOTICES");
    env.notices = std::string_view(reinterpret_cast<const char*>(notices.data()), notices.size());
    int endedBy = 0;
    env.endedBySignal = &endedBy;
    const bool shown = gtk::runSettingsDialog(env, error);
    // The dialog's loop takes the signals itself; the program still ends by the one it got.
    posix::noteTerminationSignal(endedBy);
    return shown;
}

// The show runs with the program's folder as its working folder, as start-up asks; paths the
// user gave were made absolute or opened before.
void LinuxSystem::enterProgramFolder() {
    const std::string folder = posix::programFolder();
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
        // Not fatal: nothing of ours is read from the working folder.
    }
}

std::FILE* LinuxSystem::createTextFile(const std::string& path) { return posix::createTextFile(path); }

bool LinuxSystem::savingPower() {
    if (!impl_->power) impl_->power = std::make_unique<PowerWatch>();
    return impl_->power->savingPower();
}

bool LinuxSystem::terminationRequested() { return posix::terminationSignal() != 0; }

void LinuxSystem::endByTerminationRequest() { posix::endByTerminationSignal(); }

void LinuxSystem::reportError(const std::string& text) { std::fprintf(stderr, "velmora3d: %s\n", text.c_str()); }

}  // namespace velmora::linux_desktop

namespace velmora {

std::unique_ptr<SaverSystem> createSaverSystem(WindowSystem windowSystem) {
    return std::make_unique<linux_desktop::LinuxSystem>(windowSystem);
}

}  // namespace velmora
