// SPDX-License-Identifier: MIT
// Replays the fuzzers' seeds, every input that once broke a loader, and the real assets
// through the fuzz checks, so the normal (and sanitizer) test runs keep them fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"

namespace velmora::fuzz {

namespace {

namespace fs = std::filesystem;

// Each test lists files under the source tree and gives them to replay, which runs one target's
// check on each file. The failure handler is state shared with the checks: replay installs a
// throwing one before the first check, so a broken invariant becomes an exception, recorded
// against its file while the loop goes on to the next. Without VELMORA_SOURCE_DIR, paths start at
// the working directory, which must then be the source root.
fs::path sourceDir() {
    const char* dir = std::getenv("VELMORA_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path(".");
}

std::vector<std::byte> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> out(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) out[i] = static_cast<std::byte>(chars[i]);
    return out;
}

// Throwing leaves the check at its first broken invariant, so a file adds at most one failure.
void throwOnFailure(const char* what) { throw std::runtime_error(what); }

// Files of a folder in name order; none when it does not exist.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::is_directory(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // directory_iterator gives no fixed order; sorting makes failures come in the same order on
    // every machine.
    std::sort(files.begin(), files.end());
    return files;
}

int replay(const Target& target, const std::vector<fs::path>& files) {
    setFailureHandler(throwOnFailure);
    int count = 0;
    for (const fs::path& file : files) {
        const std::vector<std::byte> bytes = readBytes(file);
        // Exceptions thrown by a loader itself land here too, but a crash still ends the whole
        // binary.
        try {
            target.check(bytes);
        } catch (const std::exception& e) {
            ADD_FAILURE() << target.name << ": " << file << ": " << e.what();
        }
        ++count;
    }
    setFailureHandler(nullptr);
    return count;
}

}  // namespace

TEST(FuzzCorpus, SeedsAndRegressionsPassEveryCheck) {
    for (const Target& t : kTargets) {
        std::vector<fs::path> files = filesIn(sourceDir() / "tests/fuzz/corpus" / t.name);
        // Tested before the regressions are added, so they cannot hide an empty seed folder.
        EXPECT_FALSE(files.empty()) << "no seeds for " << t.name;
        const std::vector<fs::path> regressions = filesIn(sourceDir() / "tests/fuzz/regressions" / t.name);
        files.insert(files.end(), regressions.begin(), regressions.end());
        replay(t, files);
    }
}

TEST(FuzzCorpus, BuiltInAssetsPassEveryCheck) {
    const fs::path assets = sourceDir() / "assets";
    struct Case {
        std::string_view target;
        std::vector<fs::path> files;
    };
    std::vector<fs::path> jpegs = filesIn(assets / "maps");
    // filesIn does not descend into subfolders, so each one is named here.
    for (const char* folder : {"pictures", "pictures/sites", "pictures/icons"})
        for (const fs::path& p : filesIn(assets / folder))
            if (p.extension() == ".jpg") jpegs.push_back(p);
    const Case cases[] = {
        {"stored_font", filesIn(assets / "fonts")},
        {"star_file", {assets / "stars/starfield.st"}},
        {"jpeg", jpegs},
    };
    for (const Case& c : cases) {
        // An empty list would replay nothing and pass unnoticed.
        ASSERT_FALSE(c.files.empty()) << c.target;
        for (const Target& t : kTargets)
            if (t.name == c.target) replay(t, c.files);
    }
}

}  // namespace velmora::fuzz
