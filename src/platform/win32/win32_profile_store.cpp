#include "platform/win32/win32_profile_store.h"

#include <windows.h>

#include "platform/win32/win32_paths.h"

namespace velmora::win32 {

namespace {

constexpr DWORD kReadBufferSize = 2048;

std::string folderOf(const std::string& path) {
    const std::size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? std::string(".\\") : path.substr(0, sep + 1);
}

}  // namespace

std::string Win32ProfileStore::readString(const std::string& path, std::string_view section, std::string_view key,
                                          std::string_view def) {
    const std::string s(section), k(key), d(def);
    char buf[kReadBufferSize] = {};
    const DWORD n = GetPrivateProfileStringA(s.c_str(), k.c_str(), d.c_str(), buf, kReadBufferSize, path.c_str());
    return std::string(buf, n);
}

bool Win32ProfileStore::writeStrings(const std::string& path, std::span<const ProfileWrite> writes) {
    // A bare name would make the profile functions use the Windows folder.
    if (path.empty() || path.find_first_of("\\/") == std::string::npos) return false;
    const std::string folder = folderOf(path);
    // The default settings folder is a per-user folder that may not exist yet.
    if (!makeFolders(folder)) return false;

    char temp[MAX_PATH] = {};
    if (!GetTempFileNameA(folder.c_str(), "vmz", 0, temp)) return false;
    auto fail = [&] {
        DeleteFileA(temp);
        return false;
    };
    const DWORD attrs = GetFileAttributesA(path.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES) {
        if (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return fail();
        // Keys and sections we do not know, and the file's encoding, carry over with the copy.
        if (!CopyFileA(path.c_str(), temp, FALSE)) return fail();
    }
    for (const ProfileWrite& w : writes)
        if (!WritePrivateProfileStringA(w.section.c_str(), w.key.c_str(), w.value.c_str(), temp)) return fail();
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, temp);  // flush any cached copy
    // A rename, not ReplaceFile: some ReplaceFile failures leave the original renamed away.
    if (!MoveFileExA(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return fail();
    return true;
}

}  // namespace velmora::win32
