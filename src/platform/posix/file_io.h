#pragma once
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velmora::posix {

struct FileRead {
    enum class Status { Ok, Missing, Error };
    Status status = Status::Missing;
    std::vector<std::byte> bytes;
    mode_t mode = 0;  // permission bits of the file read
};

// Files larger than this are refused rather than read: settings files are tiny, and a huge
// one is damage we should neither load nor rewrite.
inline constexpr std::size_t kMaxSettingsFileSize = 16u << 20;

// The whole of a regular file. Missing only when nothing is at the path; anything there that
// cannot be read (a folder, no permission, too large) is an Error, so callers never overwrite it.
FileRead readWholeFile(const std::string& path);

// The path a write should replace: a symbolic link's target, so the link survives.
std::string resolveForWrite(const std::string& path);

// Creates the folder and missing parents; folders created get the mode. True when the folder
// exists afterwards.
bool makeDirectories(const std::string& folder, mode_t mode);

// The folder part of a path ("." for a bare name).
std::string parentFolder(const std::string& path);

// Writes the bytes to a temporary file in the same folder and renames it over the path, so
// readers see the old file or the new one, never a mix, and a failure leaves the old one.
bool writeFileAtomically(const std::string& path, const std::string& bytes, mode_t mode);

}  // namespace velmora::posix
