// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "platform/image_decoder.h"
#include "scene/materials.h"

namespace velmora {

// An index is a material's place within its own library, as the asset names checked at 5 and 20
// bear out. A name the library lacks gives -1.
TEST(Materials, LibrariesByIndexAndName) {
    EXPECT_EQ(findMaterial(MaterialLibraryId::Main, "Day"), 0);
    EXPECT_EQ(findMaterial(MaterialLibraryId::Main, "velmora"), 4);
    EXPECT_EQ(findMaterial(MaterialLibraryId::Icon, "CityGlow"), -1);
    EXPECT_EQ(findMaterial(MaterialLibraryId::Wonder, "PyramidsGiza"), 5);
    EXPECT_EQ(findMaterial(MaterialLibraryId::Icon, "Stonehenge"), 20);
    const auto& pics = materialLibrary(MaterialLibraryId::Wonder);
    const auto& icons = materialLibrary(MaterialLibraryId::Icon);
    // The sizes are asserted because the checks below index as far as 20: a shorter library must
    // end the test here and not be read past its end.
    ASSERT_EQ(pics.size(), 21u);
    ASSERT_EQ(icons.size(), 21u);
    EXPECT_FLOAT_EQ(pics[0].diffuse.a, 0.75f);
    EXPECT_FLOAT_EQ(pics[1].diffuse.a, 0.85f);
    EXPECT_FLOAT_EQ(icons[7].diffuse.a, 0.9f);
    EXPECT_EQ(pics[5].textureAsset, "wonder/PyramidsGiza");
    EXPECT_EQ(icons[20].textureAsset, "ico/Stonehenge");
    const auto& main = materialLibrary(MaterialLibraryId::Main);
    EXPECT_EQ(main[1].blending, Blending::Additive);
    EXPECT_DOUBLE_EQ(main[1].imageGamma, 0.65);
    EXPECT_FLOAT_EQ(main[2].emission.g, 152.0f / 255);
    EXPECT_FLOAT_EQ(main[4].diffuse.a, 0.9f);
}

// A scale of 1.49 still takes the plain pictures, while 1.5 itself already counts as dense.
TEST(Materials, DenseViewsTakeThe2xPictures) {
    struct Case {
        double scale;
        bool dense;
    } cases[] = {{1.0, false}, {1.25, false}, {1.49, false}, {1.5, true}, {1.75, true}, {2.0, true}, {3.0, true}};
    for (const Case& c : cases) EXPECT_EQ(usesDensePictures(c.scale), c.dense) << c.scale;
    // The HUD pictures and the maps have their 2x asset beside the 1x one; the preview has none.
    for (auto id : {MaterialLibraryId::Wonder, MaterialLibraryId::Icon})
        for (const MaterialDef& m : materialLibrary(id))
            EXPECT_EQ(m.denseTextureAsset, std::string(m.textureAsset) + "_2x") << m.name;
    const auto& main = materialLibrary(MaterialLibraryId::Main);
    for (const char* name : {"velmora", "Day", "Night"})
        EXPECT_EQ(main[findMaterial(MaterialLibraryId::Main, name)].denseTextureAsset, std::string(name) + "_2x");
    // An empty name, not a repeat of the 1x one, marks a material without a dense picture.
    EXPECT_TRUE(main[findMaterial(MaterialLibraryId::Main, "PreviewPic")].denseTextureAsset.empty());
}

// The value is scaled to 0..1 and raised to 1/gamma, so a gamma below 1 darkens the middle and
// leaves both ends alone: 255 x (128/255)^(1/0.65) = 88.3, kept as 88. A gamma of 1 changes
// nothing.
TEST(Materials, ImageGamma) {
    struct Case {
        unsigned char in, out;
    } cases[] = {{0, 0}, {255, 255}, {128, 88}, {64, 30}, {200, 175}};
    for (const Case& c : cases) EXPECT_EQ(applyImageGamma(c.in, 0.65), c.out) << int(c.in);
    EXPECT_EQ(applyImageGamma(77, 1.0), 77);
}

TEST(Jpeg, RejectsJunk) {
    std::vector<std::byte> junk(100, std::byte{0x5a});
    EXPECT_FALSE(decodeJpeg(junk));
    // This starts as a JPEG does, with the start marker and the first segment's marker, but ends
    // before that segment's length, so a look at the opening bytes alone would not reject it.
    std::vector<std::byte> soi = {std::byte{0xFF}, std::byte{0xD8}, std::byte{0xFF}, std::byte{0xE0}};
    EXPECT_FALSE(decodeJpeg(soi));
    EXPECT_FALSE(decodeJpeg({}));
}

}  // namespace velmora
