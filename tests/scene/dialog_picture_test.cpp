// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "platform/assets.h"
#include "scene/dialog_picture.h"

namespace velmora {

// Runs chooseDialogPicture over a table of display scales and picture bytes and checks the density
// that comes back. Rows at 1.5 and above expect the 2x picture, those at 1.25 and below the 1x
// one, and a 2x picture that is absent or damaged gives way to the 1x. The reverse does not hold:
// at 1.0 a damaged 1x yields nothing, even beside a good 2x.
TEST(DialogPicture, TheWindowsScalePicksThePictureAndADamaged2xOneFallsBack) {
    const auto one = embeddedAsset("dialog");
    const auto two = embeddedAsset("dialog_2x");
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    const std::vector<std::byte> junk(500, std::byte{0x5a});
    // Half the picture still begins as the whole one does, so its first bytes alone do not show
    // the damage.
    const auto cut = two.first(two.size() / 2);
    struct Case {
        const char* what;
        double scale;
        std::span<const std::byte> picture, dense;
        int density, width;  // 0: no picture
    } cases[] = {
        {"96 DPI", 1.0, one, two, 1, 120},
        {"120 DPI", 1.25, one, two, 1, 120},
        {"144 DPI", 1.5, one, two, 2, 240},
        {"192 DPI", 2.0, one, two, 2, 240},
        {"288 DPI", 3.0, one, two, 2, 240},
        {"no 2x picture", 2.0, one, {}, 1, 120},
        {"2x cut short", 2.0, one, cut, 1, 120},
        {"2x not a JPEG", 2.0, one, junk, 1, 120},
        {"1x alone damaged", 1.0, junk, two, 0, 0},
        {"neither", 2.0, junk, junk, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = chooseDialogPicture(c.picture, c.dense, c.scale);
        ASSERT_EQ(got.has_value(), c.density != 0);
        // Two rows expect no picture, and reading an empty optional below would be undefined.
        if (!got) continue;
        EXPECT_EQ(got->density, c.density);
        EXPECT_EQ(got->image.width, c.width);
        // Either way the dialog shows it at 120 x 184 dialog pixels.
        EXPECT_EQ(got->image.width / got->density, 120);
        EXPECT_EQ(got->image.height / got->density, 184);
    }
}

}  // namespace velmora
