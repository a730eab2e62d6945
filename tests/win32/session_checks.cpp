// SPDX-License-Identifier: MIT
// Checks of the password components, activation and the embedded notices.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/win32/password_components.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/text_window.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_paths.h"
#include "platform/win32/win32_profile_store.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_window.h"
#include "scene/glyph_ink.h"
#include "platform/image_decoder.h"
#include "platform/system_font.h"
#include "settings/profile_reads.h"

#include "win32/platform_checks.h"

using namespace velmora;
using namespace velmora::win32;

namespace win32_checks {

// Checks how the platform layer answers Windows itself: the password components, loss of
// activation, whether the window can be seen, and the notices stored in the program. The functions
// do not depend on one another; each sets gCase, builds the situation it needs and asks the layer
// about it. Activation is tried with real thread ids, and visibility with a real window that is
// sent messages and then pumped. Handles and modules opened here are released in the same
// function.
void passwordChecks() {
    gCase = "password components";
    // Wine has no "password.cpl"; its "mpr.dll" exports the change entry as a stub.
    check(!verifyScreenSavePassword(nullptr).has_value(), "missing password.cpl counts as no check");
    check(changeScreenSavePassword(nullptr), "mpr.dll's PwdChangePasswordA is found by full path");
}

// Keeps a second thread of this process alive while its id is looked up. The limit of 10 seconds
// lets the thread end even if the event is never set.
DWORD WINAPI waitForEvent(void* event) {
    WaitForSingleObject(static_cast<HANDLE>(event), 10000);
    return 0;
}

// Run mode ends when activation leaves for another program, not for a window of its own.
void activationChecks() {
    gCase = "activation";
    check(!Win32Window::activationLeavesProcess(GetCurrentThreadId()), "our own thread keeps it");
    // Manual reset and initially unset, so the thread blocks until SetEvent and the signal is not
    // lost if it comes before the wait begins.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD otherId = 0;
    HANDLE other = CreateThread(nullptr, 0, waitForEvent, event, 0, &otherId);
    check(other && !Win32Window::activationLeavesProcess(otherId), "another thread of ours keeps it");
    SetEvent(event);
    if (other) {
        // The thread has to finish before the event is closed below, because it may still be
        // waiting on that handle.
        WaitForSingleObject(other, 10000);
        CloseHandle(other);
    }
    CloseHandle(event);
    DWORD desktopProcess = 0;
    const DWORD desktopThread = GetWindowThreadProcessId(GetDesktopWindow(), &desktopProcess);
    // Confirms the premise of the next check: the desktop's thread is an example of a foreign one
    // only if its process is not ours.
    check(desktopThread && desktopProcess != GetCurrentProcessId(), "the desktop is another program's");
    check(Win32Window::activationLeavesProcess(desktopThread), "another program's thread takes it");
    check(Win32Window::activationLeavesProcess(0), "no thread at all: it left");
}

// Nothing is drawn while the window cannot be seen: minimised, hidden or every display off.
void visibilityChecks() {
    gCase = "visibility";
    std::string error;
    auto w = Win32Window::create(GetModuleHandleW(nullptr), 320, 200, "visibility", error);
    check(w != nullptr, "the window and its GL context: " + error);
    // Everything below uses the window, so a failed creation ends this family after one reported
    // failure.
    if (!w) return;
    // Handles the waiting messages with an empty set of callbacks, so that the window's state is
    // up to date before visible() is asked.
    const auto pump = [&] { w->pumpEvents(WindowEvents{}); };
    const auto display = [&](DWORD state) {
        // The notice as the system sends it: the setting's GUID followed by its DWORD.
        alignas(POWERBROADCAST_SETTING) unsigned char bytes[sizeof(POWERBROADCAST_SETTING) + sizeof(DWORD)] = {};
        // The structure ends in a one-byte Data array, so the buffer has room for a further DWORD
        // behind it.
        auto* s = reinterpret_cast<POWERBROADCAST_SETTING*>(bytes);
        s->PowerSetting = GUID_CONSOLE_DISPLAY_STATE;
        s->DataLength = sizeof(DWORD);
        std::memcpy(s->Data, &state, sizeof state);
        // SendMessageW returns only after the window procedure has handled the message, so the
        // buffer on the stack lives long enough.
        SendMessageW(w->handle(), WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(s));
        pump();
    };
    check(!w->visible(), "not yet shown");
    w->show();
    pump();
    check(w->visible(), "shown");
    display(0);
    check(!w->visible(), "the displays off");
    display(2);
    check(w->visible(), "dimmed is still seen");
    // Switches the displays off again first; coming straight from dimmed, the window would already
    // count as visible and state 1 would prove nothing.
    display(0);
    display(1);
    check(w->visible(), "the displays on again");
    // Windows keeps the visible style on a minimised window, so this state needs a test apart from
    // the hidden one below.
    ShowWindow(w->handle(), SW_MINIMIZE);
    pump();
    check(!w->visible(), "minimised");
    ShowWindow(w->handle(), SW_RESTORE);
    pump();
    check(w->visible(), "restored");
    ShowWindow(w->handle(), SW_HIDE);
    pump();
    check(!w->visible(), "hidden");
}

// The program itself carries the notices, so a copy without the installer still has them.
void noticesChecks() {
    gCase = "notices";
    const std::string scr = programFolder() + "Velmora3D.scr";
    // Loaded as data, the program is mapped for its resources and none of its code runs.
    HMODULE mod = LoadLibraryExW(toWide(scr).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    check(mod != nullptr, "the program loads as resources: " + scr);
    if (!mod) return;
    // The text is held in a string of its own, so the module can be released before the searches.
    const std::string text = embeddedNotices(mod);
    FreeLibrary(mod);
    for (const char* notice : {"MIT License", "The Velmora 3D authors", "Copyright (c) 2015, Olaf Frohn",
                               "Redistributions in binary form must reproduce", "License: OFL-1.1",
                               "SIL OPEN FONT LICENSE Version 1.1", "public domain"})
        check(text.find(notice) != std::string::npos, std::string("names: ") + notice);
    // Empty text must fail here, since the loop below would find nothing wrong with it.
    bool crlf = !text.empty();
    // Each line feed needs a carriage return right before it: "a\r\nb" passes, while "a\nb" or a
    // line feed at index 0 fails.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) crlf = false;
    check(crlf, "Windows line ends throughout");
}

}  // namespace win32_checks
