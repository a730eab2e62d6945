#include "platform/win32/win32_registry.h"

#include <windows.h>

#include <vector>

namespace velmora::win32 {

namespace {

HKEY rootKey(RegistryRoot root) { return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// A value larger than this is not a path or a flag; refusing it keeps a hostile value from
// costing unbounded memory.
constexpr DWORD kMaxValueBytes = 64 * 1024;

class OpenKey {
public:
    OpenKey(RegistryRoot root, std::string_view key, REGSAM access) {
        const std::string name(key);
        if (RegOpenKeyExA(rootKey(root), name.c_str(), 0, access, &key_) != ERROR_SUCCESS) key_ = nullptr;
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
    return OpenKey(root, key, KEY_READ).get() != nullptr;
}

std::string Win32Registry::readString(RegistryRoot root, std::string_view key, std::string_view name) {
    OpenKey k(root, key, KEY_READ);
    if (!k.get()) return {};
    const std::string valueName(name);
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(k.get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size > kMaxValueBytes) return {};
    std::vector<char> buf(size + 1, '\0');
    // The value may change between the two calls; a second size mismatch just reads as absent.
    if (RegQueryValueExA(k.get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) !=
        ERROR_SUCCESS)
        return {};
    std::string text(buf.data(), size);
    // Stored strings may or may not carry their terminator.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    if (type == REG_EXPAND_SZ && !text.empty()) {
        const DWORD n = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
        if (n > 0 && n <= kMaxValueBytes) {
            std::vector<char> expanded(n);
            if (ExpandEnvironmentStringsA(text.c_str(), expanded.data(), n) == n) text = expanded.data();
        }
    }
    return text;
}

std::optional<std::int32_t> Win32Registry::readInt32(RegistryRoot root, std::string_view key,
                                                     std::string_view name) {
    OpenKey k(root, key, KEY_READ);
    if (!k.get()) return std::nullopt;
    const std::string valueName(name);
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExA(k.get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    if (type != REG_DWORD || size != sizeof value) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

bool Win32Registry::writeString(RegistryRoot root, std::string_view key, std::string_view name,
                                std::string_view value) {
    const std::string keyName(key), valueName(name), data(value);
    if (data.size() + 1 > kMaxValueBytes) return false;
    HKEY k = nullptr;
    if (RegCreateKeyExA(rootKey(root), keyName.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &k,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const LONG rc = RegSetValueExA(k, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                   static_cast<DWORD>(data.size() + 1));
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}

}  // namespace velmora::win32
