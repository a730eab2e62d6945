// SPDX-License-Identifier: MIT
// Velmora3D.scr: the screen saver's program entry on Windows.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <clocale>
#include <exception>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/saver_run.h"
#include "platform/win32/text_window.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_system.h"

#ifndef VELMORA_CAMPAIGN_URL
#define VELMORA_CAMPAIGN_URL "https://velmora.example/"
#endif

namespace velmora::win32 {
namespace {

// The command line as UTF-8 arguments: the ANSI copy would turn letters outside its code
// page into '?'.
std::vector<std::string> arguments() {
    std::vector<std::string> args;
    int count = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) args.push_back(toUtf8(argv[i]));
        LocalFree(argv);
    }
    return args;
}

int run(HINSTANCE instance) {
    Win32System system(instance);
    std::string error;
    // Arguments that are no option of ours go to the screen-saver command line, whose mode rule
    // decides; only a bad value of one of our own options is an error.
    auto opts = parseAppOptions(arguments(), error, nullptr, OptionSet::Windows);
    // The usage lines up its columns: shown in a fixed-width font.
    if (!opts) {
        showTextWindow(instance, nullptr, kSaverTitle, error + "\n\n" + usageText(OptionSet::Windows));
        return 2;
    }
    if (opts->help) {
        showTextWindow(instance, nullptr, kSaverTitle, usageText(OptionSet::Windows));
        return 0;
    }
    if (opts->version) {
        MessageBoxW(nullptr, toWide(versionText()).c_str(), toWide(kSaverTitle).c_str(), MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    return runSaver(*opts, system, VELMORA_CAMPAIGN_URL);
}

}  // namespace
}  // namespace velmora::win32

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");  // the trace and "%.1f FPS" keep the decimal point
    // The shell (the dialog's link) and the imaging component want COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    int rc = 1;
    try {
        rc = velmora::win32::run(instance);
    } catch (const std::exception& e) {
        using velmora::win32::toWide;
        MessageBoxW(nullptr, toWide(e.what()).c_str(), toWide(velmora::kSaverTitle).c_str(), MB_OK | MB_ICONERROR);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return rc;
}
