// SPDX-License-Identifier: MIT
#include "platform/win32/win32_paths.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cwchar>
#include <vector>

#include "platform/win32/wide_text.h"

namespace velmora::win32 {

namespace {

// The longest path the wide functions accept in the "\\?\" form, in characters.
constexpr std::size_t kLongPathLimit = 32767;
// Folders must leave room for an 8.3 name below the classic limit (CreateDirectoryW's rule).
constexpr std::size_t kClassicFolderLimit = MAX_PATH - 12;

// An empty folder stays empty, since a lone backslash would name the root of the current drive.
std::string withBackslash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
}

std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string out;
    // The system allocates the answer, however long it is.
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path && path[0])
        out = withBackslash(toUtf8(path));
    CoTaskMemFree(path);
    return out;
}

// Calls f(buffer, size) that returns the length copied, or the size needed when the buffer is
// too small, as GetFullPathNameW and GetSystemDirectoryW do; the answer sizes the buffer.
template <typename F>
std::wstring askSized(F f) {
    std::vector<wchar_t> buf(MAX_PATH);
    for (int tries = 0; tries < 4; ++tries) {
        const DWORD n = f(buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0 || n > kLongPathLimit) return {};
        if (n < buf.size()) return std::wstring(buf.data(), n);
        buf.resize(static_cast<std::size_t>(n) + 1);  // the answer counts the terminating zero
    }
    return {};
}

bool isAbsoluteWide(const std::wstring& p) {
    return (p.size() >= 3 && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/')) ||
           (p.size() >= 2 && (p[0] == L'\\' || p[0] == L'/') && (p[1] == L'\\' || p[1] == L'/'));
}

}  // namespace

std::wstring fileApiPath(const std::string& path) {
    std::wstring wide = toWide(path);
    if (wide.size() < kClassicFolderLimit || !isAbsoluteWide(wide) || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    // The "\\?\" form takes the path literally: resolve "." and ".." and slashes first.
    const std::wstring full = askSized(
        [&](wchar_t* buf, DWORD size) { return GetFullPathNameW(wide.c_str(), size, buf, nullptr); });
    if (full.empty()) return wide;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool withinPathLimit(const std::string& path) { return toWide(path).size() + 4 < kLongPathLimit; }

std::string programFolder() {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return ".\\";
        if (n < buf.size()) {
            std::wstring_view exe(buf.data(), n);
            if (exe.rfind(L"\\\\?\\", 0) == 0 && exe.size() > 6 && exe[5] == L':') exe.remove_prefix(4);
            const std::string text = toUtf8(exe);
            const std::size_t sep = text.find_last_of("\\/");
            return sep == std::string::npos ? ".\\" : text.substr(0, sep + 1);
        }
        if (buf.size() > kLongPathLimit) return ".\\";  // longer than any path the system allows
        buf.resize(buf.size() * 2);                     // cut short: try a bigger buffer
    }
}

std::string userConfigFolder() {
    const std::string appData = knownFolder(FOLDERID_RoamingAppData);
    return appData.empty() ? std::string() : appData + "velmora\\";
}

namespace {

// A new file under a name of our own in the folder, made exclusively (never an existing file).
HANDLE createNewFile(const std::string& folder, const std::string& prefix, DWORD flags, std::string& path) {
    if (folder.empty()) return INVALID_HANDLE_VALUE;
    const std::string base = withBackslash(folder) + prefix + std::to_string(GetCurrentProcessId()) + "-";
    const DWORD seed = GetTickCount();
    for (DWORD i = 0; i < 100; ++i) {
        path = base + std::to_string(seed + i * 7919u) + ".tmp";
        HANDLE h = CreateFileW(fileApiPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, flags, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        // Only a name already taken is worth another try.
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

std::optional<std::string> createUniqueFile(const std::string& folder, const std::string& prefix) {
    std::string path;
    HANDLE h = createNewFile(folder, prefix, FILE_ATTRIBUTE_NORMAL, path);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    CloseHandle(h);
    return path;
}

bool isFolderWritable(const std::string& folder) {
    std::string path;
    // Deleted by the system when the handle closes, even if this process dies first.
    HANDLE h = createNewFile(folder, "vmw", FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, path);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

bool fileExists(const std::string& path) {
    if (path.empty()) return false;
    const DWORD attrs = GetFileAttributesW(fileApiPath(path).c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool folderExists(const std::string& folder) {
    std::string path = folder;
    // "C:\" keeps its backslash; "C:" alone would mean the drive's current folder.
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    if (path.empty()) return false;
    const DWORD attrs = GetFileAttributesW(fileApiPath(path).c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> systemFolder() {
    const std::wstring dir = askSized([](wchar_t* buf, DWORD size) { return GetSystemDirectoryW(buf, size); });
    if (dir.empty()) return std::nullopt;
    return withBackslash(toUtf8(dir));
}

std::vector<std::string> systemFolders() {
    std::vector<std::string> out;
    auto add = [&](std::string folder) {
        if (!folder.empty()) out.push_back(std::move(folder));
    };
    add(knownFolder(FOLDERID_Windows));
    add(withBackslash(toUtf8(askSized([](wchar_t* buf, DWORD size) { return GetWindowsDirectoryW(buf, size); }))));
    if (auto sys = systemFolder()) add(*sys);
    add(knownFolder(FOLDERID_ProgramFiles));
    add(knownFolder(FOLDERID_ProgramFilesX86));
    add(knownFolder(FOLDERID_ProgramFilesX64));
    return out;
}

bool makeFolders(const std::string& folder) {
    std::string path = folder;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    if (path.empty()) return false;
    const std::wstring wide = fileApiPath(path);
    const DWORD attrs = GetFileAttributesW(wide.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES) return (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::size_t sep = path.find_last_of("\\/");
    // A drive root ("C:") or a bare name has no parent to make first.
    if (sep != std::string::npos && sep > 0 && path[sep - 1] != ':' && !makeFolders(path.substr(0, sep))) return false;
    return CreateDirectoryW(wide.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

IniDefaults iniDefaults() {
    IniDefaults d;
    d.programFolder = programFolder();
    d.userConfigFolder = userConfigFolder();
    d.programFolderWritable = isFolderWritable(d.programFolder);
    d.style = PathStyle::Windows;
    d.systemFolders = systemFolders();
    d.folderExists = folderExists;
    return d;
}

}  // namespace velmora::win32
