// SPDX-License-Identifier: MIT
#include "platform/win32/win32_registry.h"

#include <windows.h>

#include <vector>

#include "platform/win32/wide_text.h"

namespace velmora::win32 {

namespace {

// Reads and writes single registry values below one of two roots, turning the callers' UTF-8 into
// the registry's UTF-16 and back. Reads open their key through a stack object that closes it on
// whichever return is taken; the write creates its key and closes it by hand. Nothing is kept
// between calls, and failures carry no error code: an absent value, an unexpected type and a
// refused access look alike to the caller.
HKEY rootKey(RegistryRoot root) { return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// A value larger than this is not a path or a flag; refusing it keeps a hostile value from
// costing unbounded memory.
constexpr DWORD kMaxValueBytes = 64 * 1024;

// Owns one key handle; a copy would close the same handle twice, hence the deleted copies. A
// failed open shows only as a null get().
class OpenKey {
public:
    OpenKey(RegistryRoot root, std::string_view key, REGSAM access) {
        if (RegOpenKeyExW(rootKey(root), toWide(key).c_str(), 0, access, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~OpenKey() {
        if (key_) RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

bool Win32Registry::keyExists(RegistryRoot root, std::string_view key) {
    // A key that exists but cannot be opened for reading counts as absent.
    return OpenKey(root, key, KEY_READ).get() != nullptr;
}

std::string Win32Registry::readString(RegistryRoot root, std::string_view key, std::string_view name) {
    OpenKey k(root, key, KEY_READ);
    if (!k.get()) return {};
    const std::wstring valueName = toWide(name);
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(k.get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size > kMaxValueBytes) return {};
    // One character more than the halved byte count, so an odd size still fits: 7 bytes give 3 + 1
    // characters, which is 8 bytes of room.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, L'\0');
    // The value may change between the two calls; a second size mismatch just reads as absent.
    if (RegQueryValueExW(k.get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) !=
        ERROR_SUCCESS)
        return {};
    // Stored strings may or may not carry their terminator; an odd byte count loses its last byte.
    std::wstring text(buf.data(), size / sizeof(wchar_t));
    text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
    if (type == REG_EXPAND_SZ && !text.empty()) {
        // The first call returns the length with its terminator; if the second disagrees, the text
        // stays unexpanded.
        const DWORD n = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
        if (n > 0 && n <= kMaxValueBytes) {
            std::vector<wchar_t> expanded(n);
            if (ExpandEnvironmentStringsW(text.c_str(), expanded.data(), n) == n) text = expanded.data();
        }
    }
    return toUtf8(text);
}

std::optional<std::int32_t> Win32Registry::readInt32(RegistryRoot root, std::string_view key,
                                                     std::string_view name) {
    OpenKey k(root, key, KEY_READ);
    if (!k.get()) return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExW(k.get(), toWide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    if (type != REG_DWORD || size != sizeof value) return std::nullopt;
    // The same 32 bits read as signed: 0xFFFFFFFF becomes -1.
    return static_cast<std::int32_t>(value);
}

bool Win32Registry::writeString(RegistryRoot root, std::string_view key, std::string_view name,
                                std::string_view value) {
    const std::wstring data = toWide(value);
    // REG_SZ data counts its terminator: "ab" is stored as 6 bytes.
    const std::size_t bytes = (data.size() + 1) * sizeof(wchar_t);
    if (bytes > kMaxValueBytes) return false;
    HKEY k = nullptr;
    // Opens the key if it is there, otherwise creates it with any missing parents.
    if (RegCreateKeyExW(rootKey(root), toWide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        &k, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG rc = RegSetValueExW(k, toWide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                   static_cast<DWORD>(bytes));
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}

}  // namespace velmora::win32
