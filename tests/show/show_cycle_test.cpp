// SPDX-License-Identifier: MIT
#include "show/show_cycle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/numerics.h"
#include "fakes/fake_frame_host.h"
#include "show/frame_step.h"
#include "show/meridian_labels.h"
#include "show/progress_overlay.h"
#include "show/show_fixture.h"
#include "show/wrap_text.h"

namespace velmora {
namespace {

using test::makeShowForm;
using test::ShowOptions;

// Puts the camera straight above meridian m of the globe.
void aimCamera(MainForm& form, double meridian) {
    // CameraMeridian takes the globe's turn off the azimuth, so adding it here cancels out.
    // Meridian 251 at a turn of 37.25 gives 288.25, stored as -71.75; taking 37.25 off again
    // leaves -109, which is 251 on the 0 to 359 scale.
    form.scene.camera.azimuth = wrapDegrees180(meridian + form.scene.globeTurnAngle);
}

// Runs the arrival frame at the current site with the camera above its meridian.
void arriveAt(MainForm& form, int site, double newTime = 50.0) {
    form.state.CurrentWonder = site;
    aimCamera(form, form.state.Zuruzod[static_cast<std::size_t>(site)].Meridian);
    // The site and the camera have to be in place before this step, because the step itself
    // compares them and fills the callout. Anything a test wants to see in the callout must
    // therefore be set before this helper is called.
    StepShowCycle(form, 1.0 / 60, newTime);
    // An ASSERT_ macro returns from the function it stands in, so this helper must return void,
    // and a failure here ends the helper but not the test that called it.
    ASSERT_EQ(form.state.ShowPhase, PhaseArrived);
}

struct MeridianCase {
    // Both angles are in degrees, in the range -180 to 180 that the scene stores.
    double azimuth, turn;
    std::int32_t expected;
};

// The expected values follow azimuth minus turn plus 360, rounded to a whole degree and reduced
// modulo 360. For azimuth 170 and turn -170 that is 700, which reduces to 340; for -179 and 179 it
// is 2. Rounding comes before the reduction, otherwise -0.4 would give 360 and not 0.
TEST(CameraMeridian, RoundsTheSinglePrecisionAngleHalfToEvenAcrossTheSeam) {
    const MeridianCase cases[] = {
        {10, 0, 10},
        {0, 0, 0},
        {10.5, 0, 10},            // 370.5 goes to the even 370
        {11.5, 0, 12},            // 371.5 goes to the even 372
        {11.4999999, 0, 12},      // 371.4999999 is 371.5 in single precision
        {11.49, 0, 11},
        {-0.4, 0, 0},             // 359.6 rounds up to 360, which wraps to 0
        {-0.6, 0, 359},
        {-170, 100, 90},
        {170, -170, 340},
        {-179, 179, 2},
        {128.25, 12.25, 116},
        {180, -180, 0},           // the top of the operand range, 720
    };
    for (const MeridianCase& c : cases) {
        auto form = makeShowForm();
        form->scene.camera.azimuth = c.azimuth;
        form->scene.globeTurnAngle = c.turn;
        EXPECT_EQ(CameraMeridian(form->scene), c.expected) << "azimuth " << c.azimuth << " turn " << c.turn;
    }
}

// The fixture orbits the camera by the same turn it gives the globe, so the turn drops out of the
// difference and the start meridian stays the same. The turn of -195 lies beyond half a circle and
// so covers a value that needs wrapping.
TEST(CameraMeridian, StartsAbove244WhateverTheClock) {
    for (double turn : {-195.0, -15.0, 0.0, 37.25, 164.99583}) {
        ShowOptions o;
        o.turnAngle = turn;
        auto form = makeShowForm(o);
        EXPECT_EQ(CameraMeridian(form->scene), 244) << "turn " << turn;
    }
}

struct ArrivalCase {
    std::int32_t m, current, siteMeridian;
    bool arrived;
};

// For the later sites it is enough that the camera's meridian has reached the site's, as 359 has
// for a site at 358. That rule would fail for site 0 at meridian 2: the camera comes from 358,
// which is already the larger number. Site 0 therefore also needs an upper limit, and the rows
// place it between 19 and 20.
TEST(ShowCycleArrival, NeedsTheSiteMeridianAndWrapsThroughZeroForTheFirstSite) {
    const ArrivalCase cases[] = {
        {250, 13, 251, false}, {251, 13, 251, true},  {252, 13, 251, true},  {357, 20, 358, false},
        {358, 20, 358, true},  {359, 20, 358, true},  {358, 0, 2, false},    {359, 0, 2, false},
        {0, 0, 2, false},      {1, 0, 2, false},      {2, 0, 2, true},       {19, 0, 2, true},
        {20, 0, 2, false},     {151, 12, 151, true},  {150, 12, 151, false},
    };
    for (const ArrivalCase& c : cases)
        EXPECT_EQ(hasArrived(c.m, c.current, c.siteMeridian), c.arrived)
            << "m " << c.m << " site " << c.current << " at " << c.siteMeridian;
}

TEST(ShowCycleArrival, StopsTheCameraAndFillsTheCallout) {
    auto form = makeShowForm();
    MainForm& f = *form;
    // 251.2 rounds to 251, the meridian of site 13. The form already starts with that site as its
    // target, so CurrentWonder needs no setting here.
    aimCamera(f, 251.2);
    // Read after aiming, so that the later comparison sees only what the step did to the camera.
    const double azimuth = f.scene.camera.azimuth;
    StepShowCycle(f, 1.0 / 60, 7.0);

    const ShowState& st = f.state;
    EXPECT_EQ(st.ShowPhase, PhaseArrived);
    EXPECT_EQ(st.OrbitThrottle, 0.0);
    // The length of the arrival frame is not counted towards the visit; site time starts to run
    // with the next step.
    EXPECT_EQ(st.SiteTime, 0.0);
    EXPECT_EQ(st.CurrentWonder, 13);
    EXPECT_EQ(f.scene.camera.azimuth, azimuth) << "the camera does not move in the arrival frame";

    // Projecting after the step gives the same point the step used, because neither the camera nor
    // the globe has moved since.
    Scene::Projected p = f.scene.project(f.scene.markerWorldPosition(13));
    EXPECT_EQ(st.CalloutX, roundHalfEven(p.x));
    // The projection counts y upwards from the bottom and the HUD counts it downwards from the
    // top, hence 720 minus y. The difference is rounded to single precision first and to a whole
    // pixel second, and the test repeats that order to match exactly.
    EXPECT_EQ(st.CalloutY, roundHalfEven(toSingle(720 - p.y)));
    // The site under the camera lies in the middle of the window, south of the centre line.
    EXPECT_NEAR(st.CalloutX, 640, 3);
    // With y counted downwards, a point below the centre line has a value above 360.
    EXPECT_GT(st.CalloutY, 360);

    const TWonder& site = st.Zuruzod[13];
    EXPECT_EQ(f.text(f.hud.CaptionText).text, site.Caption);
    EXPECT_EQ(f.text(f.hud.TitleText).text, "STATUES OF EASTER ISLAND");
    EXPECT_EQ(f.text(f.hud.StatusText).text, "Official Velmora Finalist");
    EXPECT_EQ(f.text(f.hud.DescriptionText).text, WrapText(28, site.Description));

    const HudSprite& icon = f.sprite(f.hud.WonderIcoSprite);
    const HudSprite& picture = f.sprite(f.hud.WonderPictureSprite);
    EXPECT_EQ(icon.material.library, MaterialLibraryId::Icon);
    EXPECT_EQ(icon.material.index, 13);
    EXPECT_EQ(picture.material.library, MaterialLibraryId::Wonder);
    EXPECT_EQ(picture.material.index, 13);
    // The callout's parts are placed at fixed offsets from the callout point, so moving that point
    // moves them together.
    EXPECT_EQ(icon.position.x, st.CalloutX + 154);
    EXPECT_EQ(icon.position.y, st.CalloutY - 100);
    EXPECT_TRUE(icon.visible);
    // The picture already has its material but stays hidden until two seconds into the visit, as
    // the schedule test below shows.
    EXPECT_FALSE(picture.visible);
    EXPECT_EQ(f.text(f.hud.CaptionText).position.x, st.CalloutX + 194);
    EXPECT_EQ(f.text(f.hud.CaptionText).position.y, st.CalloutY - 126);

    for (int h : {f.hud.CaptionText, f.hud.DescriptionText, f.hud.TitleText, f.hud.StatusText})
        EXPECT_TRUE(f.text(h).visible) << f.text(h).name;
    EXPECT_FLOAT_EQ(f.text(f.hud.CaptionText).modulate.a, 0.9f);
    // These texts are visible but fully transparent, so the later fade has to change nothing but
    // their alpha.
    for (int h : {f.hud.DescriptionText, f.hud.TitleText, f.hud.StatusText})
        EXPECT_EQ(f.text(h).modulate.a, 0.0f) << f.text(h).name;
    EXPECT_FALSE(f.scene.siteFlare.visible) << "the flash starts in the next frame";
}

struct StatusCase {
    int site;
    const char* name;  // nullptr keeps the catalogue's name
    bool official;
    const char* title;
    const char* status;
};

// The honorary line depends on the exact name, not on the index or the official flag: site 5 keeps
// it with either flag, but loses it when its name starts with a small p, although the upper-cased
// title is the same. The last row shows that the byte 0xE9 passes through upper-casing unchanged.
TEST(ShowCycleArrival, ChoosesTheStatusLineAndUpperCasesTheTitle) {
    const StatusCase cases[] = {
        {5, nullptr, false, "PYRAMIDS OF GIZA", "Honorary Velmora Candidate"},
        {5, nullptr, true, "PYRAMIDS OF GIZA", "Honorary Velmora Candidate"},
        {2, nullptr, true, "COLOSSEUM", "Official Velmora of the World"},
        {0, nullptr, false, "EIFFEL TOWER", "Official Velmora Finalist"},
        {5, "pyramids of Giza", false, "PYRAMIDS OF GIZA", "Official Velmora Finalist"},
        {1, "Caf\xe9 du Monde 2", true, "CAF\xe9 DU MONDE 2", "Official Velmora of the World"},
    };
    for (const StatusCase& c : cases) {
        auto form = makeShowForm();
        TWonder& w = form->state.Zuruzod[static_cast<std::size_t>(c.site)];
        // The name and the flag must be changed before the arrival frame, since that frame builds
        // the title and the status line.
        if (c.name) w.Name = c.name;
        w.Official = c.official;
        arriveAt(*form, c.site);
        EXPECT_EQ(form->text(form->hud.TitleText).text, c.title);
        EXPECT_EQ(form->text(form->hud.StatusText).text, c.status) << c.site;
    }
}

struct ScheduleCase {
    // Site time in seconds at the end of the frame under test, not at its start.
    double S;
    int phase;
    float alpha;  // of title, status and description
    bool picture;
    bool advanced;
};

TEST(ShowCycleAtSite, PhaseAndFadeScheduleAgainstSiteTime) {
    const ScheduleCase cases[] = {
        {0.5, 2, 0.0f, false, false},   {0.75, 2, 0.0f, false, false},  {1.0, 3, 0.0f, false, false},
        {1.75, 3, 0.0f, false, false},  {2.0, 4, 0.0f, true, false},    {2.25, 4, 0.45f, true, false},
        {2.5, 4, 0.9f, true, false},    {6.0, 4, 0.9f, true, false},    {9.0, 4, 0.9f, true, false},
        {9.25, 4, 0.675f, false, false}, {9.75, 4, 0.225f, false, false}, {10.0, 4, 0.0f, false, false},
        {10.25, 1, 0.0f, false, true},
    };
    for (const ScheduleCase& c : cases) {
        auto form = makeShowForm();
        MainForm& f = *form;
        arriveAt(f, 13);
        // Multiples of a quarter have an exact binary form, which is why the site time can be
        // compared with EXPECT_EQ after the step.
        f.state.SiteTime = c.S - 0.25;  // quarters add up exactly
        // The picture as the frame before left it.
        const double before = c.S - 0.25;
        // Each row skips the frames before it, so the picture's state has to be supplied. It is
        // shown from 2.0 to 9.0 inclusive: the row for 9.25 starts with a visible picture that the
        // step must hide, and the row for 2.0 starts with a hidden one that it must show.
        f.sprite(f.hud.WonderPictureSprite).visible = before >= 2.0 && 10.0 - before >= 1.0;
        StepShowCycle(f, 0.25, 100.0 + c.S);
        SCOPED_TRACE(testing::Message() << "S = " << c.S);
        EXPECT_EQ(f.state.SiteTime, c.S);
        EXPECT_EQ(f.state.ShowPhase, c.phase);
        for (int h : {f.hud.DescriptionText, f.hud.TitleText, f.hud.StatusText}) {
            EXPECT_FLOAT_EQ(f.text(h).modulate.a, c.alpha) << f.text(h).name;
            // Visibility follows the visit and not the alpha: the texts stay visible while
            // transparent and are hidden when the tour moves on.
            EXPECT_EQ(f.text(h).visible, !c.advanced) << f.text(h).name;
        }
        EXPECT_EQ(f.sprite(f.hud.WonderPictureSprite).visible, c.picture);
        EXPECT_EQ(f.state.CurrentWonder, c.advanced ? 14 : 13);
        EXPECT_EQ(f.sprite(f.hud.WonderIcoSprite).visible, !c.advanced);
        EXPECT_EQ(f.text(f.hud.CaptionText).visible, !c.advanced);
        // The throttle has just two values here, 0 while the camera stands at a site and 1 as soon
        // as it may orbit again.
        EXPECT_EQ(f.state.OrbitThrottle, c.advanced ? 1.0 : 0.0);
    }
}

// One step has to pass through all the phases and not stop at the first one, or a stalled machine
// would hold the show at a site it should have left.
TEST(ShowCycleAtSite, ALongFrameCrossesEveryPhaseAndAdvancesAtOnce) {
    auto form = makeShowForm();
    MainForm& f = *form;
    arriveAt(f, 13);
    StepShowCycle(f, 10.5, 60.0);
    EXPECT_EQ(f.state.ShowPhase, PhaseOrbiting);
    EXPECT_EQ(f.state.CurrentWonder, 14);
    EXPECT_FALSE(f.sprite(f.hud.WonderPictureSprite).visible);
    // Half a second past the end, the fade-out line would give 0.9 times -0.5, or -0.45.
    for (int h : {f.hud.DescriptionText, f.hud.TitleText, f.hud.StatusText})
        EXPECT_EQ(f.text(h).modulate.a, 0.0f) << "the negative fade alpha is replaced by 0";
}

// The next site is the next index in the catalogue of 21, so 20 is followed by 0. The step of
// 10.25 is longer than the ten seconds of a visit and therefore ends it at once.
TEST(ShowCycleAtSite, AdvancesByIndexAndWrapsFromTheLastSiteToTheFirst) {
    const std::pair<int, int> cases[] = {{13, 14}, {19, 20}, {20, 0}, {0, 1}, {12, 13}};
    for (auto [from, to] : cases) {
        auto form = makeShowForm();
        arriveAt(*form, from);
        StepShowCycle(*form, 10.25, 70.0);
        EXPECT_EQ(form->state.CurrentWonder, to) << "from " << from;
        EXPECT_EQ(form->state.ShowPhase, PhaseOrbiting);
    }
}

// The flash starts at the time of the first step after arrival, here 100.0, and its size is 40
// times the sine of half a turn spread over two seconds. After 0.5 s that is about 28.3 and after
// 1 s the full 40. At an elapsed time of exactly two seconds the flare is already hidden.
TEST(ShowCycleAtSite, SiteFlareFlashesForTwoSecondsOnTheSite) {
    auto form = makeShowForm();
    MainForm& f = *form;
    arriveAt(f, 13, 99.99);
    struct FlareCase {
        double t;
        bool visible;
        float size;
    };
    const FlareCase cases[] = {
        {100.0, true, 0.0f},
        {100.5, true, toSingle(40 * std::sin(0.25 * kPi))},
        {101.0, true, 40.0f},
        {101.5, true, toSingle(40 * std::sin(0.75 * kPi))},
        {101.9, true, toSingle(40 * std::sin(1.9 * kPi / 2))},
        {102.0, false, 0.0f},
        {103.0, false, 0.0f},
    };
    double prev = 99.99;
    for (const FlareCase& c : cases) {
        // Clearing the size makes sure that the value checked below was written by this step and
        // not left over from an earlier one.
        f.scene.siteFlare.currentSize = 0;
        StepShowCycle(f, c.t - prev, c.t);
        prev = c.t;
        EXPECT_EQ(f.scene.siteFlare.visible, c.visible) << "t " << c.t;
        if (c.visible) {
            EXPECT_NEAR(f.scene.siteFlare.currentSize, c.size, 1e-4) << "t " << c.t;
        }
    }
    // The start time is set once per visit; were it renewed in later frames, the flash would not
    // end.
    EXPECT_EQ(f.state.SiteFlareStart, 100.0);
    // The flare takes the marker's local position, not its world position, so both are given in
    // the same coordinates.
    const Vec3 site = f.scene.markers[13].localPosition;
    EXPECT_EQ(f.scene.siteFlareLocal.x, site.x);
    EXPECT_EQ(f.scene.siteFlareLocal.y, site.y);
    EXPECT_EQ(f.scene.siteFlareLocal.z, site.z);
}

TEST(ShowCycleAtSite, NoFlashKeepsTheSiteFlareHidden) {
    auto form = makeShowForm();
    MainForm& f = *form;
    f.noFlash = true;
    arriveAt(f, 13);
    // 180 frames are three seconds, which covers the two seconds of a normal flash and goes past
    // the start of the presenting phase at 2.0.
    for (int i = 1; i <= 180; ++i) {
        StepShowCycle(f, 1.0 / 60, 50.0 + i / 60.0);
        ASSERT_FALSE(f.scene.siteFlare.visible) << "frame " << i;
    }
    EXPECT_EQ(f.state.ShowPhase, PhasePresenting) << "the rest of the visit is unchanged";
}

TEST(ShowCycleAtSite, CalloutFollowsTheSiteAsTheGlobeTurns) {
    auto form = makeShowForm();
    MainForm& f = *form;
    arriveAt(f, 13);
    const std::int32_t x0 = f.state.CalloutX;
    // The camera stands still during a visit, so turning the globe is what shifts the site on the
    // screen. The callout must be projected anew in each step to stay on it.
    setTurnAngle(f.scene, f.scene.globeTurnAngle + 2.0);  // the globe carries the site eastwards
    StepShowCycle(f, 1.0 / 60, 51.0);
    Scene::Projected p = f.scene.project(f.scene.markerWorldPosition(13));
    EXPECT_EQ(f.state.CalloutX, roundHalfEven(p.x));
    EXPECT_NE(f.state.CalloutX, x0);
    EXPECT_EQ(f.sprite(f.hud.WonderIcoSprite).position.x, f.state.CalloutX + 154);
    EXPECT_EQ(f.text(f.hud.CaptionText).position.y, f.state.CalloutY - 126);
}

TEST(ShowCycleOrbit, TurnsAtTheFullRateAndResumesAtOnceAfterAVisit) {
    auto form = makeShowForm();
    MainForm& f = *form;
    const double dt = 1.0 / 60;
    double before = f.scene.camera.azimuth;
    StepShowCycle(f, dt, 1.0);
    // The step is 4 degrees per second times the frame time, rounded to single precision, about
    // 0.0667 degrees. The tolerance covers the error of subtracting two larger angles.
    EXPECT_NEAR(f.scene.camera.azimuth - before, toSingle(4 * dt), 1e-12);
    EXPECT_EQ(f.state.OrbitSpeed, 4.0);

    arriveAt(f, 13);
    StepShowCycle(f, 10.25, 80.0);
    ASSERT_EQ(f.state.ShowPhase, PhaseOrbiting);
    // Read again, because arriveAt moved the camera to another meridian.
    before = f.scene.camera.azimuth;
    StepShowCycle(f, dt, 80.0 + dt);
    EXPECT_NEAR(f.scene.camera.azimuth - before, toSingle(4 * dt), 1e-12);
}

// A frame time of zero keeps the camera above 244, so the frame counter alone decides when a
// layout may run.
TEST(ShowCycleOrbit, LaysOutLabelsEverySecondFrameWhenTheMeridianChanges) {
    auto form = makeShowForm();
    MainForm& f = *form;
    StepShowCycle(f, 0.0, 1.0);
    EXPECT_EQ(f.state.LabelFrameCounter, 1);
    // -400 cannot be a camera meridian, which lies within 0 to 359, so the first comparison is
    // bound to report a change.
    EXPECT_EQ(f.state.LastLabelMeridian, -400);
    StepShowCycle(f, 0.0, 1.0);
    EXPECT_EQ(f.state.LabelFrameCounter, 0);
    EXPECT_EQ(f.state.LastLabelMeridian, 244);
    // Sites within 30 degrees of 244: index 13 (251) and 14 (272).
    for (int i = 0; i < 21; ++i) EXPECT_EQ(f.scene.markers[static_cast<std::size_t>(i)].visible, i == 13 || i == 14) << i;
    EXPECT_EQ(f.state.NextLabelSlot, 3);

    // The same meridian again lays out nothing, even when a marker was hidden meanwhile.
    f.scene.markers[13].visible = false;
    // Two steps are needed to reach the next frame in which a layout is possible. A layout would
    // show marker 13 again, so its staying hidden proves that none ran.
    StepShowCycle(f, 0.0, 1.0);
    StepShowCycle(f, 0.0, 1.0);
    EXPECT_FALSE(f.scene.markers[13].visible);
    EXPECT_EQ(f.state.NextLabelSlot, 3);
}

TEST(ShowCycleRobustness, OddStateAndInputNeverCrash) {
    {
        auto form = makeShowForm();
        form->state.ShowPhase = 0;  // the preview pane never starts the show
        const double azimuth = form->scene.camera.azimuth;
        StepShowCycle(*form, 1.0, 1.0);
        EXPECT_EQ(form->scene.camera.azimuth, azimuth);
    }
    {
        auto form = makeShowForm();
        form->state.Zuruzod.clear();
        StepShowCycle(*form, 1.0, 1.0);
        EXPECT_EQ(form->state.ShowPhase, PhaseOrbiting) << "no catalogue: just orbit";
        // A visit phase makes no sense without sites, so the step must return to orbiting and not
        // look up the current site.
        form->state.ShowPhase = PhaseUnrolling;
        StepShowCycle(*form, 1.0, 2.0);
        EXPECT_EQ(form->state.ShowPhase, PhaseOrbiting);
    }
    {
        auto form = makeShowForm();
        // Index 40 is past the 21 sites and is replaced by 0 before it is used. The camera is far
        // from the first site, so no arrival changes the index afterwards.
        form->state.CurrentWonder = 40;
        StepShowCycle(*form, 1.0 / 60, 1.0);
        EXPECT_EQ(form->state.CurrentWonder, 0);
    }
    {
        auto form = makeShowForm();
        arriveAt(*form, 13);
        const double siteTime = form->state.SiteTime;
        StepShowCycle(*form, std::numeric_limits<double>::quiet_NaN(), 51.0);
        StepShowCycle(*form, -5.0, 52.0);
        EXPECT_EQ(form->state.SiteTime, siteTime) << "a bad frame time counts as no time";
        // The good frame after the two bad ones shows that the NaN did not get into the site time,
        // where it would make later comparisons fail.
        StepShowCycle(*form, 10.5, 62.0);
        EXPECT_EQ(form->state.ShowPhase, PhaseOrbiting);
    }
    {
        auto form = makeShowForm();
        // The handles are cleared before the arrival, so both the filling of the callout and its
        // removal run without any objects to write to.
        form->hud = HudHandles{};  // start-up created none of the HUD objects
        arriveAt(*form, 13);
        StepShowCycle(*form, 10.5, 62.0);
        EXPECT_EQ(form->state.CurrentWonder, 14);
    }
}

// Signed distance in degrees from the site to the camera, wrapped into -90 to 269. Adding 450
// keeps the left side of % positive for meridians within 0 to 359. With m at 1 and a site at 358
// the result is 93 minus 90, or 3; with m at 340 and a site at 2 it is -22.
std::int32_t distance(std::int32_t m, std::int32_t meridian) { return ((m - meridian + 450) % 360) - 90; }

struct TourResult {
    std::vector<int> visits;
    std::vector<std::int32_t> arrivalMeridians;
    std::vector<double> leaveSiteTimes;
    std::vector<int> framesAtSite;
    // Counts the frames in which the next label slot changed, so several labels placed in one
    // frame count once.
    int labelsPlaced = 0;
};

// Runs the frame step at 60 frames per second until `arrivals` sites have been reached (and the
// last one left), checking the labels and the overlay in every frame.
TourResult runTour(const ShowOptions& o, int arrivals) {
    auto form = makeShowForm(o);
    MainForm& f = *form;
    // The globe follows the simulated clock at the Earth's rate.
    double clock = 0;
    test::FakeFrameHost host;
    // The Earth turns 360 degrees in 86400 seconds, or one degree in 240. The callback reads clock
    // through a reference, so clock has to be set before each frame step.
    host.onEarthTurn = [&] { setTurnAngle(f.scene, toSingle(o.turnAngle + clock / 240.0)); };
    const Vec3 start = f.scene.camera.position();
    const double dt = 1.0 / 60;
    const double t0 = 1000.0;
    TourResult r;
    int arrivalFrame = -1;
    // An upper bound that stops a tour that hangs. For 22 arrivals at ten seconds it is 60 times
    // 642, or 38520 frames, while a lap of pure orbit at 4 degrees per second takes 90 seconds.
    const int maxFrames = 60 * (400 + arrivals * (o.showSeconds + 1));
    int frame = 1;
    for (; frame <= maxFrames; ++frame) {
        clock = frame * dt;
        // Arrivals and departures are found by comparing the phase before and after the step, so
        // it must be read first.
        const std::uint8_t before = f.state.ShowPhase;
        const std::uint8_t slotBefore = f.state.NextLabelSlot;
        GLCadencer1Progress(f, host, dt, t0 + frame * dt);
        GLStageViewer1PostRender(f);
        const ShowState& st = f.state;
        if (st.NextLabelSlot != slotBefore) ++r.labelsPlaced;

        if (before == PhaseOrbiting && st.ShowPhase == PhaseArrived) {
            // The site is recorded on arrival, because by the time of departure CurrentWonder
            // already names the next one.
            r.visits.push_back(st.CurrentWonder);
            r.arrivalMeridians.push_back(CameraMeridian(f.scene));
            arrivalFrame = frame;
        } else if (before >= PhaseArrived && st.ShowPhase == PhaseOrbiting) {
            // The site time is not cleared on departure, so it still tells how long the visit
            // lasted.
            r.leaveSiteTimes.push_back(st.SiteTime);
            r.framesAtSite.push_back(frame - arrivalFrame);
            if (static_cast<int>(r.visits.size()) == arrivals) break;
        }

        EXPECT_EQ(f.scene.overlay.empty(), st.ShowPhase == PhaseOrbiting) << "frame " << frame;
        if (f.scene.siteFlare.visible) {
            EXPECT_NE(st.ShowPhase, PhaseOrbiting) << "frame " << frame;
            // The flash starts one frame after arrival, when the site time is already dt, so it
            // can last until just under two seconds plus dt.
            EXPECT_LE(st.SiteTime, 2.0 + dt) << "frame " << frame;
        }

        const std::int32_t m = CameraMeridian(f.scene);
        for (const MeridianLabel& label : st.MeridianLabels) {
            const HudText& text = f.scene.texts[static_cast<std::size_t>(label.LabelText)];
            if (!text.visible) continue;
            const TWonder& site = st.Zuruzod[static_cast<std::size_t>(label.SiteIndex)];
            EXPECT_EQ(text.text, site.Name);
            const Scene::Projected p = f.scene.project(f.scene.markerWorldPosition(site.Proxy));
            EXPECT_EQ(text.position.x, toSingle(p.x + 13.0)) << site.Name << " frame " << frame;
            EXPECT_NEAR(text.position.y, 710.0 - p.y, 80.0) << site.Name << " frame " << frame;
            if (f.scene.markers[static_cast<std::size_t>(site.Proxy)].visible) {
                EXPECT_LE(std::abs(distance(st.LastLabelMeridian, site.Meridian)), 30) << site.Name;
                // One degree more than at the layout, because the camera may have moved on since
                // the labels were last laid out.
                EXPECT_LE(std::abs(distance(m, site.Meridian)), 31) << site.Name << " frame " << frame;
            } else {
                // Fading out for at most two seconds after the site left the window.
                EXPECT_LE(std::abs(distance(m, site.Meridian)), 31 + 2 * st.OrbitRate + 1) << site.Name;
            }
        }
    }
    EXPECT_LT(frame, maxFrames) << "the tour did not finish";

    const Vec3 end = f.scene.camera.position();
    // The orbit may only turn the camera about the vertical axis: its distance from that axis and
    // its height must come out of the tour unchanged.
    EXPECT_NEAR(std::hypot(end.x, end.z), std::hypot(start.x, start.z), 1e-9);
    EXPECT_NEAR(end.y, start.y, 1e-9);
    return r;
}

void checkTour(const ShowOptions& o) {
    // One more than the number of sites, so that the tour returns to site 13 and the step from 20
    // to 0 is included.
    const TourResult r = runTour(o, 22);
    std::vector<int> order;
    for (int i = 0; i < 22; ++i) order.push_back((13 + i) % 21);
    EXPECT_EQ(r.visits, order);
    ASSERT_EQ(r.arrivalMeridians.size(), r.visits.size());
    // The meridians can match exactly because the camera moves less than a degree per frame, 0.2
    // at speed three, and so cannot jump over a site's whole degree. This also holds for the
    // neighbours at 356, 357 and 358.
    for (std::size_t i = 0; i < r.visits.size(); ++i)
        EXPECT_EQ(r.arrivalMeridians[i], test::kSiteMeridians[static_cast<std::size_t>(r.visits[i])]) << "visit " << i;
    ASSERT_EQ(r.leaveSiteTimes.size(), r.visits.size());
    const double dt = 1.0 / 60;
    for (std::size_t i = 0; i < r.leaveSiteTimes.size(); ++i) {
        EXPECT_GT(r.leaveSiteTimes[i], o.showSeconds) << "visit " << i;
        // A visit ends in the first frame past its time, so it overruns by at most one frame; the
        // 1e-9 allows for the rounding error of adding up many sixtieths.
        EXPECT_LE(r.leaveSiteTimes[i], o.showSeconds + dt + 1e-9) << "visit " << i;
        // Counted from the frame after the arrival frame.
        EXPECT_NEAR(r.framesAtSite[i] * dt, o.showSeconds, 2 * dt) << "visit " << i;
    }
    EXPECT_GT(r.labelsPlaced, 21) << "every site is labelled on the way";
}

TEST(ShowTour, OneFullTourAtTheDefaultSettings) { checkTour({}); }

TEST(ShowTour, OneFullTourAtCameraSpeedThreeAndTwentySecondsPerSite) {
    ShowOptions o;
    o.cameraSpeed = 3;
    o.showSeconds = 20;
    o.turnAngle = -150.5;
    checkTour(o);
}

}  // namespace
}  // namespace velmora
