// SPDX-License-Identifier: MIT
#include "platform/win32/win32_profile_store.h"

#include <windows.h>

#include <optional>
#include <string>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_paths.h"
#include "settings/ini_document.h"

namespace velmora::win32 {

namespace {

constexpr DWORD kReadBufferSize = 2048;

std::string folderOf(const std::string& path) {
    const std::size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? std::string(".\\") : path.substr(0, sep + 1);
}

// The profile functions take paths of the classic length only, whatever form they are given in;
// longer ones are read and edited here with the same rules.
bool profileFunctionsTake(const std::wstring& path) { return path.size() < MAX_PATH; }

// A settings file is a few lines; anything this large is not one.
constexpr LONGLONG kMaxFileBytes = 16 << 20;

std::optional<std::string> readBytes(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> out;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(h, &size) && size.QuadPart <= kMaxFileBytes) {
        std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
        DWORD got = 0;
        if (bytes.empty() || (ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                              got == bytes.size()))
            out = std::move(bytes);
    }
    CloseHandle(h);
    return out;
}

bool writeBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    const bool ok = (bytes.empty() || (WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                                       put == bytes.size())) &&
                    FlushFileBuffers(h);
    CloseHandle(h);
    return ok;
}

}  // namespace

std::string Win32ProfileStore::readString(const std::string& path, std::string_view section, std::string_view key,
                                          std::string_view def) {
    const std::wstring file = fileApiPath(path);
    if (!profileFunctionsTake(file)) {
        const std::optional<std::string> bytes = readBytes(file);
        return bytes ? IniDocument::parse(std::string_view(*bytes)).getString(section, key, def) : std::string(def);
    }
    wchar_t buf[kReadBufferSize] = {};
    const DWORD n = GetPrivateProfileStringW(toWide(section).c_str(), toWide(key).c_str(), toWide(def).c_str(), buf,
                                             kReadBufferSize, file.c_str());
    return toUtf8(std::wstring_view(buf, n));
}

bool Win32ProfileStore::writeStrings(const std::string& path, std::span<const ProfileWrite> writes) {
    // A bare name would make the profile functions use the Windows folder.
    if (path.empty() || path.find_first_of("\\/") == std::string::npos) return false;
    // Refused whole rather than made folder by folder until the system says no.
    if (!withinPathLimit(path)) return false;
    const std::string folder = folderOf(path);
    // The default settings folder is a per-user folder that may not exist yet.
    if (!makeFolders(folder)) return false;

    const std::wstring target = fileApiPath(path);
    // Named by us and sized by the path, however long the folder is.
    const std::optional<std::string> tempName = createUniqueFile(folder, "vmz");
    if (!tempName) return false;
    const std::wstring tempPath = fileApiPath(*tempName);
    const wchar_t* temp = tempPath.c_str();
    auto fail = [&] {
        DeleteFileW(temp);
        return false;
    };
    const DWORD attrs = GetFileAttributesW(target.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES) {
        if (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return fail();
        // Keys and sections we do not know, and the file's encoding, carry over with the copy.
        if (!CopyFileW(target.c_str(), temp, FALSE)) return fail();
    }
    // The profile functions keep a file's own encoding; the new file of a first Save is plain
    // 8-bit text, and our keys and values are ASCII, so the file reads the same everywhere.
    if (profileFunctionsTake(tempPath)) {
        for (const ProfileWrite& w : writes)
            if (!WritePrivateProfileStringW(toWide(w.section).c_str(), toWide(w.key).c_str(), toWide(w.value).c_str(),
                                            temp))
                return fail();
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, temp);  // flush any cached copy
    } else {
        const std::optional<std::string> bytes = readBytes(tempPath);
        if (!bytes) return fail();
        IniDocument doc = IniDocument::parse(std::string_view(*bytes));
        for (const ProfileWrite& w : writes)
            if (!doc.setString(w.section, w.key, w.value)) return fail();
        if (!writeBytes(tempPath, doc.serialize())) return fail();
    }
    // A rename, not ReplaceFile: some ReplaceFile failures leave the original renamed away.
    if (!MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return fail();
    return true;
}

}  // namespace velmora::win32
