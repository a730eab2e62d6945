// SPDX-License-Identifier: MIT
#pragma once
#include <map>
#include <optional>
#include <string>

#include "platform/profile_store.h"

namespace velmora {

// INI files held in memory by path, for tests. Making the store read-only plays a folder
// the user cannot write.
class MemoryProfileStore final : public ProfileStore {
public:
    std::string readString(const std::string& path, std::string_view section, std::string_view key,
                           std::string_view def) override;
    bool writeStrings(const std::string& path, std::span<const ProfileWrite> writes) override;

    void setWritable(bool writable) { writable_ = writable; }
    void setFile(const std::string& path, std::string text) { files_[path] = std::move(text); }
    bool exists(const std::string& path) const { return files_.count(path) != 0; }
    // The file's text, or nullopt when it does not exist.
    std::optional<std::string> file(const std::string& path) const;
    int writeCalls() const { return writeCalls_; }

private:
    std::map<std::string, std::string> files_;
    bool writable_ = true;
    int writeCalls_ = 0;
};

}  // namespace velmora
