// SPDX-License-Identifier: MIT
// The globe's bake on the caller's thread or on another core, and the maps it is made from.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "platform/assets.h"
#include "scene/globe_baker.h"
#include "scene/materials.h"

namespace velmora {

namespace {

constexpr MaterialRef kDay{MaterialLibraryId::Main, 0}, kNight{MaterialLibraryId::Main, 1};

GlobeLightingInput lighting(double turn) {
    GlobeLightingInput in;
    in.material = &materialLibrary(MaterialLibraryId::Main)[0];
    in.turnAngle = turn;
    return in;
}

// The 1x maps as the material textures keep them.
struct BaseMaps {
    std::optional<TexturePixels> day = decodeMaterialPicture(embeddedAsset, kDay, false, MipChain::Skip);
    std::optional<TexturePixels> night = decodeMaterialPicture(embeddedAsset, kNight, false, MipChain::Skip);
    GlobeBaker::BaseMap source() {
        return [this](MaterialRef r) { return r.index == 0 ? &*day : &*night; };
    }
};

// The picture a bake of these maps gives, made here.
TexturePixels bakeOf(const TexturePixels& day, const TexturePixels& night, const GlobeLightingInput& in) {
    TexturePixels out;
    EXPECT_TRUE(bakeLitGlobe(day, &night, in, out));
    return out;
}

TexturePixels decoded(std::string_view asset) {
    const MaterialRef ref = asset.substr(0, 3) == "Day" ? kDay : kNight;
    const Density d = asset.ends_with("_4x") ? Density::X4 : asset.ends_with("_2x") ? Density::X2 : Density::X1;
    return decodeMaterialPicture(embeddedAsset, ref, d, MipChain::Skip).value();
}

// Calls update until it gives a new picture; a bake on another core ends within seconds even on
// a loaded machine.
bool updateUntilFresh(GlobeBaker& b, const GlobeLightingInput& in, Density d) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end) {
        if (b.update(in, d)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace

TEST(GlobeBaker, EachPictureIsTheBakeOfItsDensestMapsAndIsMadeOnceForItsLight) {
    BaseMaps base;
    std::map<std::string, int> asked;
    GlobeBaker b([&asked](std::string_view n) {
        ++asked[std::string(n)];
        return embeddedAsset(n);
    }, base.source());
    const GlobeLightingInput in = lighting(30);
    struct Case {
        Density density;
        const char *day, *night;  // what the picture is made from: the night map has no 4x
    } cases[] = {{Density::X1, "Day", "Night"}, {Density::X2, "Day_2x", "Night_2x"}, {Density::X4, "Day_4x", "Night_2x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        ASSERT_TRUE(b.update(in, c.density));
        EXPECT_FALSE(b.update(in, c.density)) << "the same light and density: nothing new";
        EXPECT_EQ(b.lit().levels, bakeOf(decoded(c.day), decoded(c.night), in).levels);
    }
    ASSERT_TRUE(b.update(lighting(30.25), Density::X4));
    EXPECT_EQ(b.lit().levels, bakeOf(decoded("Day_4x"), decoded("Night_2x"), lighting(30.25)).levels);
    EXPECT_EQ(b.lit().width, 4096);
    EXPECT_EQ(asked, (std::map<std::string, int>{{"Day_2x", 1}, {"Night_2x", 1}, {"Day_4x", 1}}))
        << "each dense map decoded once, the 1x ones never (the caller keeps them)";
    EXPECT_EQ(b.finishedBakes(), 0u);
}

TEST(GlobeBaker, AMissingDenseMapGivesWayToTheNextLessDenseOne) {
    BaseMaps base;
    const GlobeLightingInput in = lighting(-100);
    struct Case {
        const char* missing;
        const char *day, *night;
    } cases[] = {{"Day_4x", "Day_2x", "Night_2x"}, {"Night_2x", "Day_4x", "Night"}, {"_2x", "Day_4x", "Night"},
                 {"x", "Day", "Night"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        GlobeBaker b([&c](std::string_view n) {
            return n.ends_with(c.missing) ? std::span<const std::byte>{} : embeddedAsset(n);
        }, base.source());
        ASSERT_TRUE(b.update(in, Density::X4));
        EXPECT_EQ(b.lit().levels, bakeOf(decoded(c.day), decoded(c.night), in).levels);
    }
}

TEST(GlobeBaker, InTheBackgroundTheLastPictureStaysUntilTheNewOneIsDone) {
    BaseMaps base;
    // The 4x day map's bytes wait for the test's word, holding the bake on its core.
    std::mutex m;
    std::condition_variable cv;
    bool go = false;
    GlobeBaker b([&](std::string_view n) {
        if (n == "Day_4x") {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return go; });
        }
        return embeddedAsset(n);
    }, base.source());
    b.setBackground(true);
    const GlobeLightingInput in = lighting(75);
    // The first picture is the 1x bake, at once.
    ASSERT_TRUE(b.update(in, Density::X4));
    EXPECT_EQ(b.lit().levels, bakeOf(*base.day, *base.night, in).levels);
    for (int i = 0; i < 50; ++i) ASSERT_FALSE(b.update(in, Density::X4)) << "the 4x bake cannot have finished";
    EXPECT_EQ(b.finishedBakes(), 0u);
    EXPECT_TRUE(b.hasPicture());
    {
        std::lock_guard lock(m);
        go = true;
    }
    cv.notify_all();
    ASSERT_TRUE(updateUntilFresh(b, in, Density::X4));
    EXPECT_EQ(b.finishedBakes(), 1u);
    EXPECT_EQ(b.lit().levels, bakeOf(decoded("Day_4x"), decoded("Night_2x"), in).levels);
    EXPECT_FALSE(b.update(in, Density::X4));

    // A new light: the same maps, baked on the other core again.
    const GlobeLightingInput later = lighting(75.25);
    ASSERT_TRUE(updateUntilFresh(b, later, Density::X4));
    EXPECT_EQ(b.finishedBakes(), 2u);
    EXPECT_EQ(b.lit().levels, bakeOf(decoded("Day_4x"), decoded("Night_2x"), later).levels);
}

TEST(GlobeBaker, ABakeStillRunningIsWaitedForWhenTheBakerGoes) {
    BaseMaps base;
    for (int i = 0; i < 3; ++i) {
        GlobeBaker b(embeddedAsset, base.source());
        b.setBackground(true);
        ASSERT_TRUE(b.update(lighting(10), Density::X4));
        b.update(lighting(10), Density::X4);  // starts the 4x bake; the baker is destroyed under it
    }
    GlobeBaker b(embeddedAsset, base.source());
    b.setBackground(true);
    ASSERT_TRUE(b.update(lighting(10), Density::X2));
    b.update(lighting(10), Density::X2);
    b.reset();
    EXPECT_FALSE(b.hasPicture());
    ASSERT_TRUE(b.update(lighting(10), Density::X2)) << "after a reset the first picture comes at once again";
    EXPECT_EQ(b.lit().width, 1024);
}

}  // namespace velmora
