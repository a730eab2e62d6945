// SPDX-License-Identifier: MIT
#include "platform/win32/win32_paths.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "platform/win32/wide_text.h"

namespace velmora::win32 {

namespace {

std::string withBackslash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
}

}  // namespace

std::string programFolder() {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return ".\\";
        if (n < buf.size()) {
            const std::string exe = toUtf8(std::wstring_view(buf.data(), n));
            const std::size_t sep = exe.find_last_of("\\/");
            return sep == std::string::npos ? ".\\" : exe.substr(0, sep + 1);
        }
        if (buf.size() >= 32768) return ".\\";  // longer than any path the system allows
        buf.resize(buf.size() * 2);             // cut short: try a bigger buffer
    }
}

std::string userConfigFolder() {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)) || !path[0]) return {};
    return withBackslash(toUtf8(path)) + "velmora\\";
}

bool isFolderWritable(const std::string& folder) {
    if (folder.empty()) return false;
    wchar_t probe[MAX_PATH] = {};
    if (!GetTempFileNameW(toWide(folder).c_str(), L"vmw", 0, probe)) return false;
    DeleteFileW(probe);
    return true;
}

bool fileExists(const std::string& path) {
    if (path.empty()) return false;
    const DWORD attrs = GetFileAttributesW(toWide(path).c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> systemFolder() {
    wchar_t buf[MAX_PATH] = {};  // 260 characters
    const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
    // 0 is failure; a value of MAX_PATH or more is the size the call needed, with nothing copied.
    if (n == 0 || n >= MAX_PATH) return std::nullopt;
    return withBackslash(toUtf8(std::wstring_view(buf, n)));
}

bool makeFolders(const std::string& folder) {
    std::string path = folder;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    if (path.empty()) return false;
    const std::wstring wide = toWide(path);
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
    return d;
}

}  // namespace velmora::win32
