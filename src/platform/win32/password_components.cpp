// SPDX-License-Identifier: MIT
#include "platform/win32/password_components.h"

#include <string>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_paths.h"

namespace velmora::win32 {

namespace {

using VerifyScreenSavePwdFn = BOOL(WINAPI*)(HWND);
using PwdChangePasswordAFn = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, DWORD);

// A system library by its full path; a relative name would let a planted file of the same
// name in the current or program folder run inside the saver.
class SystemLibrary {
public:
    explicit SystemLibrary(const char* fileName) {
        if (auto folder = systemFolder()) module_ = LoadLibraryW(toWide(*folder + fileName).c_str());
    }
    ~SystemLibrary() {
        if (module_) FreeLibrary(module_);
    }
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    template <typename Fn>
    Fn entry(const char* name) const {
        if (!module_) return nullptr;
        // Through void* because the entry's true type is only known by convention.
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

private:
    HMODULE module_ = nullptr;
};

}  // namespace

std::optional<bool> verifyScreenSavePassword(HWND owner) {
    SystemLibrary lib("password.cpl");
    auto verify = lib.entry<VerifyScreenSavePwdFn>("VerifyScreenSavePwd");
    if (!verify) return std::nullopt;
    return verify(owner) != FALSE;
}

bool changeScreenSavePassword(HWND parent) {
    SystemLibrary lib("mpr.dll");
    auto change = lib.entry<PwdChangePasswordAFn>("PwdChangePasswordA");
    if (!change) return false;
    change("SCRSAVE", parent, 0, 0);
    return true;
}

}  // namespace velmora::win32
