// SPDX-License-Identifier: MIT
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Path of a name inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Sets or unsets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

std::optional<std::string> readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
// Names in a folder, "." and ".." left out, sorted.
std::vector<std::string> listFolder(const std::string& path);
unsigned permissions(const std::string& path);
// Runs body where permission bits bind: here for a user, and for the superuser (whom they do
// not bind) in a child process as the unprivileged user nobody, given the folder. Failures in the
// child are printed there and fail the calling test.
void withPermissionsBinding(const TempFolder& folder, const std::function<void()>& body);

}  // namespace velmora::test
