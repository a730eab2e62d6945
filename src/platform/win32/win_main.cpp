// Velmora3D.scr: the screen saver's program entry on Windows.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <clocale>
#include <exception>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/saver_run.h"
#include "platform/win32/win32_system.h"

#ifndef VELMORA_CAMPAIGN_URL
#define VELMORA_CAMPAIGN_URL "https://velmora.example/"
#endif

namespace velmora::win32 {
namespace {

int run(HINSTANCE instance) {
    Win32System system(instance);
    std::vector<std::string> args(__argv + 1, __argv + __argc);
    std::string error;
    auto opts = parseAppOptions(args, error);
    if (!opts) {
        system.reportError(error + "\n\n" + usageText());
        return 2;
    }
    if (opts->help) {
        MessageBoxA(nullptr, usageText(), kSaverTitle, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    // Recording and the X11 screen-saver managers' hosting have no Windows counterpart.
    if (opts->recordDir || opts->host != AppOptions::Host::None) {
        system.reportError(std::string(opts->recordDir ? "--record" : "Hosting in another window") +
                           " is not available in the Windows program; use /s, /p, /c or /a.");
        return 2;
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
        MessageBoxA(nullptr, e.what(), velmora::kSaverTitle, MB_OK | MB_ICONERROR);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return rc;
}
