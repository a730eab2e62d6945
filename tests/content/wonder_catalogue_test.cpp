// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>

#include "content/wonder_catalogue.h"

namespace velmora {

// Checks the site catalogue against fixed expectations: the table rows in order, the functions
// that turn coordinates into a meridian and a marker position, and the form that buildCatalogue
// fills. Several expectations are tied to row indexes, so moving or inserting a row breaks more
// than one test. The last test builds its own form, so no state passes between tests.
TEST(WonderCatalogue, Meridians) {
    const std::int32_t expected[kSiteCount] = {2,   11,  12,  24,  29,  31,  35,  38,  78,  104, 114,
                                                 136, 151, 251, 272, 286, 287, 317, 356, 357, 358};
    const auto& t = wonderTable();
    for (int i = 0; i < kSiteCount; ++i) EXPECT_EQ(meridianOf(t[i].Longitude), expected[i]) << t[i].Name;
    struct Case {
        double lon;
        std::int32_t m;
    } halves[] = {{12.5, 12}, {-88.5, 272}, {-1.78, 358}, {-109.42, 251}, {180, 180}, {-180, 180}};
    // Rounding and wrapping both matter here: 12.5 goes to the even 12, while -1.78 rounds to -2
    // and comes out as 358. Longitudes 180 and -180 share one meridian.
    for (const Case& c : halves) EXPECT_EQ(meridianOf(c.lon), c.m) << c.lon;
}

TEST(WonderCatalogue, MarkerPositions) {
    struct Case {
        double lat, lon, x, y, z;
    } cases[] = {{48.86, 2.34, 0.01343, 0.37655, 0.32868},
                 {-33.87, 151.21, 0.19994, -0.27866, -0.36384},
                 {0, 0, 0, 0, 0.5}};
    for (const Case& c : cases) {
        Vec3 p = markerPosition(c.lat, c.lon);
        EXPECT_NEAR(p.x, c.x, 5e-6);
        EXPECT_NEAR(p.y, c.y, 5e-6);
        EXPECT_NEAR(p.z, c.z, 5e-6);
    }
    for (const TWonderPre& r : wonderTable()) {
        Vec3 p = markerPosition(r.Latitude, r.Longitude);
        EXPECT_NEAR(p.length(), 0.5, 1e-6) << r.Name;
        // Ties south to negative y, so a flipped sign fails here even though the length stays 0.5.
        EXPECT_EQ(p.y < 0, r.Latitude < 0) << r.Name;
    }
}

TEST(WonderCatalogue, StatusLines) {
    const auto& t = wonderTable();
    int official = 0, finalist = 0, honorary = 0;
    for (int i = 0; i < kSiteCount; ++i) {
        auto s = statusLineOf(t[i].Name, t[i].Official);
        if (s == "Official Velmora of the World") {
            ++official;
            EXPECT_TRUE(i == 2 || i == 6 || i == 8 || i == 10 || i == 14 || i == 16 || i == 17) << i;
        } else if (s == "Honorary Velmora Candidate") {
            ++honorary;
            EXPECT_EQ(i, 5);
        } else {
            EXPECT_EQ(s, "Official Velmora Finalist");
            ++finalist;
        }
    }
    // The loop alone would accept a listed site that turned finalist; the totals, 7 + 1 + 13 = 21,
    // catch it.
    EXPECT_EQ(official, 7);
    EXPECT_EQ(honorary, 1);
    EXPECT_EQ(finalist, 13);
    // The name outranks the flag.
    EXPECT_EQ(statusLineOf("Pyramids of Giza", true), "Honorary Velmora Candidate");
}

TEST(WonderCatalogue, BuildMakesHiddenMarkersAndCaptionsWithTwoLines) {
    MainForm form;
    buildCatalogue(form);
    // Stops the test on a wrong size, since index 13 is read below.
    ASSERT_EQ(form.state.Zuruzod.size(), 21u);
    EXPECT_EQ(form.state.WonderCount, 21);
    EXPECT_FALSE(form.scene.markerSphereVisible);
    for (const TWonder& w : form.state.Zuruzod) {
        EXPECT_FALSE(form.scene.markers.at(w.Proxy).visible);
        EXPECT_NE(w.Caption.find("\n\r"), std::string::npos) << w.Name;
        EXPECT_FALSE(w.Description.empty());
    }
    EXPECT_EQ(form.state.Zuruzod[13].Name, "Statues of Easter Island");
}

}  // namespace velmora
