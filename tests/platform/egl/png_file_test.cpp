// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/egl/egl_offscreen.h"
#include "fakes/temp_folder.h"

namespace velmora {
namespace {

using test::listFolder;
using test::permissions;
using test::readFile;
using test::TempFolder;
using test::writeFile;

// A 3x2 picture whose every byte differs, so a swapped row or channel shows.
std::vector<unsigned char> picture() {
    std::vector<unsigned char> rgb(3 * 2 * 3);
    // The 18 values run from 1 to 17 * 13 + 1 = 222, so none wraps round at 256 and repeats
    // another.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 13 + 1);
    return rgb;
}

// Decodes to packed RGB rows, the layout that picture() returns. A failure gives an empty vector,
// which cannot equal the 18 bytes written, so the comparison fails.
std::vector<unsigned char> readPng(const std::string& path) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return {};
    // Must stand between the two calls: beginning the read fills in the file's own format, and
    // PNG_IMAGE_SIZE depends on the one chosen here.
    img.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return {};
    return rgb;
}

// The umask belongs to the whole process, so it is put back when the scope ends, even when an
// ASSERT leaves the test early.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(PngFile, WholePictureUnderItsNameWithTheUmasksMode) {
    TempFolder dir;
    const auto rgb = picture();
    // The expected mode is 0666 without the umask's bits: 027 takes away group write and all
    // access for others, leaving 0640.
    const struct {
        mode_t umask;
        unsigned mode;
    } cases[] = {{022, 0644}, {027, 0640}, {002, 0664}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        ScopedUmask mask(c.umask);
        // The name is the same in each round, so later rounds also show that the mode follows the
        // current umask and not the file being replaced.
        const std::string path = dir / "frame.png";
        // Starts filled to show that success clears it.
        std::string error = "stale";
        ASSERT_TRUE(egl::writePng(path, 3, 2, rgb, error)) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(readPng(path), rgb);
        EXPECT_EQ(permissions(path), c.mode);
        EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"frame.png"});  // no temporary left
    }
}

TEST(PngFile, ALinkAtTheNameIsReplacedNotWrittenThrough) {
    TempFolder dir;
    writeFile(dir / "victim", "keep me");
    ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "frame.png").c_str()), 0);
    std::string error;
    ASSERT_TRUE(egl::writePng(dir / "frame.png", 3, 2, picture(), error)) << error;
    EXPECT_EQ(readFile(dir / "victim"), "keep me");
    struct stat st {};
    // lstat looks at the name itself. stat would follow a remaining link and report the regular
    // file behind it.
    ASSERT_EQ(::lstat((dir / "frame.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(PngFile, FailuresSayWhyAndLeaveNothing) {
    TempFolder dir;
    const auto rgb = picture();
    // A 4x2 picture needs 24 bytes but only 18 are given.
    const struct {
        const char* name;
        std::string path;
        int width, height;
        const char* error;
    } cases[] = {
        {"missing folder", dir / "no/frame.png", 3, 2, "No such file or directory"},
        {"fewer bytes than the size", dir / "frame.png", 4, 2, "the picture is smaller than its size"},
        {"no size", dir / "frame.png", 0, 2, "the picture is smaller than its size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(egl::writePng(c.path, c.width, c.height, rgb, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(listFolder(dir.path()).empty());
    }
}

}  // namespace
}  // namespace velmora
