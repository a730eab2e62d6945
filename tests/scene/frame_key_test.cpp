// SPDX-License-Identifier: MIT
// The frame key: equal for scenes that draw the same picture, different after a change to any
// field the renderer reads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scene/frame_key.h"

namespace velmora {
namespace {

// Checks FrameKey from both sides: one test makes a single change to a full scene and expects
// another key, the other edits what is not drawn and expects the same key, then joins two scenes
// in one. fullScene builds the same scene afresh at each call and keyOf reduces it to a key, so
// keys differ only through the change under test. The fonts live outside the scenes because a text
// holds just a font's address; a change to gFont therefore reaches scenes built before it.
BitmapFont gFont, gOtherFont;

// A scene with one of everything, so that a change to any element shows.
Scene fullScene() {
    // The additions go to the end of the declared scene's lists, which is why the cases reach the
    // added text and sprite through back().
    Scene s = makeDeclaredScene();
    s.sky.bands.push_back({0, 90, {0, 0, 0.1f, 1}, {0, 0, 0, 1}, 12, 4});
    s.sky.stars.push_back({10, 20, 3, 255, 240, 200});
    s.markers.push_back({{0.1, 0.2, 0.3}, true});
    HudText t;
    t.name = "GLTimeText";
    t.font = &gFont;
    t.text = "12:00:00";
    s.texts.push_back(t);
    HudSprite sp;
    sp.name = "WonderPictureSprite";
    sp.material = {MaterialLibraryId::Wonder, 3};
    // A hidden sprite's contents do not count: with false here, the material case would compare
    // two equal keys and fail.
    sp.visible = true;
    s.sprites.push_back(sp);
    // The camera on the night side looks towards the sun; the site flare on the near face.
    s.camera.azimuth = 180;
    // The flare counts as drawn only with a radius above zero; at 0 the cases for its size and
    // streak angle would leave the key unchanged.
    s.sunFlare.currentSize = 100;
    s.siteFlareExists = true;
    s.siteFlareLocal = {0, 0, -0.5};
    s.siteFlare.currentSize = 20;
    s.overlay.push_back({CanvasCommand::Kind::Line, 1, 2, 3, 4, {1, 1, 1, 0.5f}, 1});
    return s;
}

FrameKey keyOf(const Scene& s) {
    // add appends a view to what the key already holds, so each scene needs a fresh key; reusing
    // one would describe a frame of two views.
    FrameKey k;
    k.add(s);
    return k;
}

TEST(FrameKey, EveryFieldTheRendererReadsChangesIt) {
    // The flare cases mean something only while both flares are drawn, so a scene that lost one
    // stops the test here instead of failing row by row.
    ASSERT_TRUE(fullScene().sunFlareDrawn());
    ASSERT_TRUE(fullScene().siteFlareDrawn());
    struct Case {
        const char* field;
        // Edits the scene in place. The last row ignores its argument and raises the generation of
        // the shared font, the one change made outside the scene.
        std::function<void(Scene&)> change;
    } cases[] = {
        {"viewWidth", [](Scene& s) { s.viewWidth += 1; }},
        {"viewHeight", [](Scene& s) { s.viewHeight += 1; }},
        {"band angle", [](Scene& s) { s.sky.bands[0].stopAngle = 80; }},
        {"band colour", [](Scene& s) { s.sky.bands[0].startColor.b = 0.2f; }},
        {"band slices", [](Scene& s) { s.sky.bands[0].slices = 13; }},
        {"band added", [](Scene& s) { s.sky.bands.push_back(s.sky.bands[0]); }},
        {"star position", [](Scene& s) { s.sky.stars[0].declination = 21; }},
        {"star magnitude", [](Scene& s) { s.sky.stars[0].magnitude = 2; }},
        {"star colour", [](Scene& s) { s.sky.stars[0].b = 201; }},
        {"globeTurnAngle", [](Scene& s) { s.globeTurnAngle += 1e-9; }},
        {"globeVisible", [](Scene& s) { s.globeVisible = !s.globeVisible; }},
        {"markerSphereVisible", [](Scene& s) { s.markerSphereVisible = !s.markerSphereVisible; }},
        {"marker position", [](Scene& s) { s.markers[0].localPosition.z = 0.31; }},
        {"marker visible", [](Scene& s) { s.markers[0].visible = false; }},
        {"light ambient", [](Scene& s) { s.light.ambient.g = 0.2f; }},
        {"light diffuse", [](Scene& s) { s.light.diffuse.a = 0.5f; }},
        {"flare position", [](Scene& s) { s.light.flarePosition.x = 1; }},
        {"sun flare size", [](Scene& s) { s.sunFlare.size += 1; }},
        {"sun flare streak angle", [](Scene& s) { s.sunFlare.streakAngle += 0.001f; }},
        {"sun flare drawn radius", [](Scene& s) { s.sunFlare.currentSize += 0.5; }},
        {"sun flare occlusion", [](Scene& s) { s.sunFlare.flareIsNotOccluded = !s.sunFlare.flareIsNotOccluded; }},
        {"sun flare visible", [](Scene& s) { s.sunFlare.visible = !s.sunFlare.visible; }},
        {"sun flare seed", [](Scene& s) { s.sunFlare.seed += 1; }},
        {"sun flare streaks", [](Scene& s) { s.sunFlare.numStreaks += 1; }},
        {"sun flare squeeze", [](Scene& s) { s.sunFlare.squeeze = 2; }},
        {"site flare size", [](Scene& s) { s.siteFlare.currentSize = 12; }},
        {"site flare rays", [](Scene& s) { s.siteFlare.drawRays = !s.siteFlare.drawRays; }},
        {"site flare faded out", [](Scene& s) { s.siteFlare.currentSize = 0; }},
        {"siteFlareExists", [](Scene& s) { s.siteFlareExists = !s.siteFlareExists; }},
        {"siteFlareLocal", [](Scene& s) { s.siteFlareLocal.y = 0.4; }},
        {"camera azimuth", [](Scene& s) { s.camera.orbit(0.01); }},
        {"sun flare out of view", [](Scene& s) { s.camera.azimuth = 0; }},
        {"camera distance", [](Scene& s) { s.camera.horizontalDistance = 2; }},
        {"camera height", [](Scene& s) { s.camera.height = 0.2; }},
        {"camera focal length", [](Scene& s) { s.camera.focalLength = 40; }},
        {"camera depth of view", [](Scene& s) { s.camera.depthOfView = 90; }},
        {"earthCombiner", [](Scene& s) { s.earthCombiner = !s.earthCombiner; }},
        {"text", [](Scene& s) { s.texts.back().text = "12:00:01"; }},
        {"text font", [](Scene& s) { s.texts.back().font = &gOtherFont; }},
        {"text alpha", [](Scene& s) { s.texts.back().modulate.a = 0.99f; }},
        {"text position", [](Scene& s) { s.texts.back().position.x += 1; }},
        {"text alignment", [](Scene& s) { s.texts.back().alignment = TextAlignment::Right; }},
        {"text layout", [](Scene& s) { s.texts.back().layout = TextLayout::Center; }},
        {"text scale", [](Scene& s) { s.texts.back().scale.y = 2; }},
        {"text rotation", [](Scene& s) { s.texts.back().rotation = 1; }},
        {"text visible", [](Scene& s) { s.texts.back().visible = false; }},
        {"text faded out", [](Scene& s) { s.texts.back().modulate.a = 0; }},
        {"text added", [](Scene& s) { s.texts.push_back(s.texts.back()); }},
        {"sprite material", [](Scene& s) { s.sprites.back().material.index = 4; }},
        {"sprite library", [](Scene& s) { s.sprites.back().material.library = MaterialLibraryId::Icon; }},
        {"sprite size", [](Scene& s) { s.sprites.back().width = 17; }},
        {"sprite position", [](Scene& s) { s.sprites.back().position.y = 3; }},
        {"sprite visible", [](Scene& s) { s.sprites.back().visible = !s.sprites.back().visible; }},
        {"sprite without a size", [](Scene& s) { s.sprites.back().height = 0; }},
        {"sprite alpha", [](Scene& s) { s.sprites.back().alphaChannel = 0.5f; }},
        {"overlay command", [](Scene& s) { s.overlay[0].x1 = 5; }},
        {"overlay colour", [](Scene& s) { s.overlay[0].color.a = 0.6f; }},
        {"overlay kind", [](Scene& s) { s.overlay[0].kind = CanvasCommand::Kind::Rect; }},
        {"overlay pen", [](Scene& s) { s.overlay[0].width = 2; }},
        {"overlay cleared", [](Scene& s) { s.overlay.clear(); }},
        {"font generation", [](Scene&) { ++gFont.generation; }},
    };
    for (const Case& c : cases) {
        const Scene before = fullScene();
        // Must be taken before the change. In the font generation row both scenes point at gFont,
        // so a key made afterwards would see the raised number too and match.
        const FrameKey a = keyOf(before);
        // Built anew for each row so that changes do not pile up: after the row that hides the
        // text, fading it out would no longer alter the picture.
        Scene after = fullScene();
        c.change(after);
        EXPECT_FALSE(a == keyOf(after)) << c.field;
    }
}

TEST(FrameKey, EqualForTheSamePictureAndAcrossViews) {
    Scene s = fullScene();
    const FrameKey a = keyOf(s);
    // Names are not drawn.
    s.texts.back().name = "renamed";
    s.sprites.back().name = "renamed";
    EXPECT_TRUE(a == keyOf(s));

    // What the renderer leaves out counts only as left out: a flare out of sight turns on, a
    // hidden text or sprite and a hidden marker may hold anything.
    Scene hidden = fullScene();
    hidden.sunFlare.currentSize = 0;
    hidden.texts.back().visible = false;
    hidden.sprites.back().visible = false;
    hidden.markers[0].visible = false;
    // Taken after the hiding, because hiding something drawn changes the key by itself, as the
    // visibility rows above show. The edits that follow touch only what is already out of the
    // picture.
    const FrameKey h = keyOf(hidden);
    hidden.sunFlare.streakAngle += 3;
    hidden.sunFlare.size = 107;
    hidden.texts.back().text = "12:00:01";
    hidden.sprites.back().material.index = 5;
    hidden.markers[0].localPosition.x = 0.2;
    EXPECT_TRUE(h == keyOf(hidden));

    // A frame of two views: a change in the second one counts as much as in the first.
    FrameKey two, twoChanged;
    // Differs from s only in names, which do not count, so the two keys below part through the
    // orbit alone.
    Scene right = fullScene();
    two.add(s), two.add(right);
    // The same object serves both keys, so it may turn only after the first one has read it.
    right.camera.orbit(0.5);
    twoChanged.add(s), twoChanged.add(right);
    EXPECT_FALSE(two == twoChanged);
    // The second view lengthens the key instead of being folded into a fixed size.
    EXPECT_GT(two.size(), a.size());
}

}  // namespace
}  // namespace velmora
