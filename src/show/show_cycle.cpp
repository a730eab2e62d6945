// SPDX-License-Identifier: MIT
#include "show/show_cycle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/numerics.h"
#include "show/meridian_labels.h"
#include "show/wrap_text.h"

namespace velmora {

namespace {

// Drives the tour one frame at a time: StepShowCycle reads ShowPhase and either orbits the camera
// or carries on the visit to the current site. While orbiting, the camera's meridian is compared
// with the site's, and on a match the HUD is filled and SiteTime starts at zero. SiteTime then
// sets the phase, the fades and the end of the visit, after which CurrentWonder moves on and the
// orbit resumes. Progress lives in ShowState between calls, so a phase change takes effect on the
// next frame.
constexpr int kDescriptionWidth = 28;

// Clamps before narrowing, so a projection far off screen gives the nearest int32 limit instead of
// wrapping to the other side.
std::int32_t toInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

void setAlpha(HudText* t, double alpha) {
    if (t) t->modulate.a = toSingle(alpha);
}

void setVisible(HudText* t, bool visible) {
    if (t) t->visible = visible;
}

// Changes a to z alone and leaves other bytes as they are, so multi-byte UTF-8 characters in a
// name survive.
std::string upperAscii(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// WonderCount and the vector's length can differ; the smaller one is used, and a negative count
// gives 0, so an index below the result is always valid.
int catalogueSize(const ShowState& st) {
    return std::min(std::max(st.WonderCount, 0), static_cast<std::int32_t>(st.Zuruzod.size()));
}

// Projects the site's marker and moves the callout anchor, icon and caption with it.
void trackCallout(MainForm& form, const TWonder& site) {
    ShowState& st = form.state;
    Scene::Projected p = form.scene.project(form.scene.markerWorldPosition(site.Proxy));
    st.CalloutX = toInt32(roundHalfEven(p.x));
    st.CalloutY = toInt32(roundHalfEven(toSingle(form.scene.viewHeight - p.y)));
    // This is the middle of the overlay's icon frame when that frame is not moved: x runs from
    // +120 to +188, y from -66 to -134.
    if (HudSprite* icon = form.spriteAt(form.hud.WonderIcoSprite))
        icon->position = {st.CalloutX + 154.0, st.CalloutY - 100.0};
    if (HudText* caption = form.textAt(form.hud.CaptionText))
        caption->position = {st.CalloutX + 194.0, st.CalloutY - 126.0};
}

void arrive(MainForm& form, const TWonder& site) {
    ShowState& st = form.state;
    st.ShowPhase = PhaseArrived;
    st.OrbitThrottle = 0.0;
    // Exactly 0.0 is what stepAtSite tests to recognise the first frame of a visit.
    st.SiteTime = 0.0;

    HudText* caption = form.textAt(form.hud.CaptionText);
    HudText* title = form.textAt(form.hud.TitleText);
    HudText* status = form.textAt(form.hud.StatusText);
    HudText* description = form.textAt(form.hud.DescriptionText);
    if (caption) caption->text = site.Caption;
    if (title) title->text = upperAscii(site.Name);
    if (status) {
        status->text = statusLineOf(site.Name, site.Official);
    }
    if (description) description->text = WrapText(kDescriptionWidth, site.Description);

    HudSprite* icon = form.spriteAt(form.hud.WonderIcoSprite);
    if (icon) icon->material = {MaterialLibraryId::Icon, st.CurrentWonder};
    if (HudSprite* picture = form.spriteAt(form.hud.WonderPictureSprite))
        picture->material = {MaterialLibraryId::Wonder, st.CurrentWonder};

    // stepAtSite does not run until the next frame, so without this call the icon and caption
    // would stand at their old place during this one.
    trackCallout(form, site);
    if (icon) icon->visible = true;
    // Title, status and description are still at alpha 0: they appear with the fade-in.
    setVisible(caption, true);
    setVisible(description, true);
    setVisible(title, true);
    setVisible(status, true);
}

void stepOrbiting(MainForm& form, double deltaTime, double newTime, int count) {
    ShowState& st = form.state;
    const std::int32_t m = CameraMeridian(form.scene);

    // The counter goes 1, 0, 1, 0, so the layout runs on every second frame at most, and then only
    // if the whole-degree meridian has changed.
    st.LabelFrameCounter = static_cast<std::uint8_t>(st.LabelFrameCounter + 1);
    if (st.LabelFrameCounter >= 2) {
        st.LabelFrameCounter = 0;
        if (m != st.LastLabelMeridian) {
            st.LastLabelMeridian = m;
            LayoutMeridianLabels(form, m, newTime);
        }
    }

    if (count > 0) {
        const TWonder& site = st.Zuruzod[static_cast<std::size_t>(st.CurrentWonder)];
        if (hasArrived(m, st.CurrentWonder, site.Meridian)) {
            arrive(form, site);
            return;  // the camera does not move in the arrival frame
        }
    }

    // Closes a fifth of the gap to the target speed per frame: with rate 10 and throttle 1, a
    // start from 0 gives 2, 3.6, 4.88.
    st.OrbitSpeed = (4.0 * st.OrbitSpeed + st.OrbitRate * st.OrbitThrottle) / 5.0;
    form.scene.camera.orbit(toSingle(st.OrbitSpeed * deltaTime));
}

// Needs a non-empty catalogue and a valid CurrentWonder; StepShowCycle ensures both before the
// call.
void stepAtSite(MainForm& form, double deltaTime, double newTime, int count) {
    ShowState& st = form.state;
    const TWonder& site = st.Zuruzod[static_cast<std::size_t>(st.CurrentWonder)];
    Scene& scene = form.scene;
    LensFlare& flare = scene.siteFlare;

    if (st.SiteTime == 0.0) {
        if (site.Proxy >= 0 && site.Proxy < static_cast<int>(scene.markers.size()))
            scene.siteFlareLocal = scene.markers[static_cast<std::size_t>(site.Proxy)].localPosition;
        st.SiteFlareStart = newTime;
        // The photosensitive option keeps the site calm: no flash at all.
        flare.visible = !form.noFlash;
    }
    if (flare.visible) {
        // Half a sine wave over two seconds: size 0 at the start, 40 after one second, back to 0
        // when the flare is hidden.
        double f = newTime - st.SiteFlareStart;
        if (f >= 2.0) flare.visible = false;
        else flare.currentSize = toSingle(40.0 * std::sin(f * kPi / 2.0));
    }

    trackCallout(form, site);

    st.SiteTime += deltaTime;
    const double S = st.SiteTime;
    const double T = st.ShowSeconds;
    HudText* description = form.textAt(form.hud.DescriptionText);
    HudText* title = form.textAt(form.hud.TitleText);
    HudText* status = form.textAt(form.hud.StatusText);
    HudSprite* picture = form.spriteAt(form.hud.WonderPictureSprite);

    if (S >= 1.0 && S < 2.0) {
        st.ShowPhase = PhaseUnrolling;
    } else if (S >= 2.0) {
        st.ShowPhase = PhasePresenting;
        double alpha;
        // The fade-out is tested first, so it wins over the fade-in when ShowSeconds is short.
        // With T = 10 and S = 9.5 alpha is 0.45; fading in, S = 2.25 gives the same.
        if (T - S < 1.0) {
            alpha = (T - S) * 0.9;
            if (picture) picture->visible = false;
        } else {
            if (picture) picture->visible = true;
            alpha = S >= 2.5 ? 0.9 : (S - 2.0) * 1.8;
        }
        setAlpha(description, alpha);
        setAlpha(title, alpha);
        setAlpha(status, alpha);
    }

    if (S > T) {
        st.OrbitThrottle = 1.0;
        st.CurrentWonder = st.CurrentWonder < count - 1 ? st.CurrentWonder + 1 : 0;
        st.ShowPhase = PhaseOrbiting;
        // Alpha must return to 0 here, because arrive makes these texts visible at once and relies
        // on the fade-in to reveal them.
        for (HudText* t : {description, title, status}) {
            setVisible(t, false);
            setAlpha(t, 0.0);
        }
        if (HudSprite* icon = form.spriteAt(form.hud.WonderIcoSprite)) icon->visible = false;
        setVisible(form.textAt(form.hud.CaptionText), false);
    }
}

}  // namespace

std::string_view statusLineOf(std::string_view name, bool official) {
    if (name == "Pyramids of Giza") return "Honorary Velmora Candidate";
    return official ? "Official Velmora of the World" : "Official Velmora Finalist";
}

std::int32_t CameraMeridian(const Scene& scene) {
    Vec3 p = scene.camera.position();
    double a = radToDeg(std::atan2(p.x, p.z));
    double t = scene.globeTurnAngle;
    // Adding 360 before rounding and reducing twice handles negative angles, as % keeps the sign:
    // -170 - 200 + 360 is -10, which becomes 350. A value of 359.6 rounds to 360 and becomes 0.
    std::int64_t r = roundHalfEven(toSingle(a - t + 360.0));
    return static_cast<std::int32_t>(((r % 360) + 360) % 360);
}

bool hasArrived(std::int32_t m, std::int32_t current, std::int32_t siteMeridian) {
    // The first site lies below 20 and the last ones just below 360, so before site 0 counts
    // the meridian has to wrap through 0.
    return m >= siteMeridian && (current > 0 || (current == 0 && m < 20));
}

void StepShowCycle(MainForm& form, double deltaTime, double newTime) {
    ShowState& st = form.state;
    // A clock that jumps back or yields no number must not freeze the visit or spin the camera.
    if (!std::isfinite(deltaTime) || deltaTime < 0) deltaTime = 0;

    const int count = catalogueSize(st);
    if (st.CurrentWonder < 0 || st.CurrentWonder >= count) st.CurrentWonder = 0;

    if (st.ShowPhase == PhaseOrbiting) {
        stepOrbiting(form, deltaTime, newTime, count);
    } else if (st.ShowPhase >= PhaseArrived && st.ShowPhase <= PhasePresenting) {
        // Without a site to present, go back to orbiting rather than index an empty catalogue.
        if (count == 0) {
            st.ShowPhase = PhaseOrbiting;
            // arrive set the throttle to 0; left there, the smoothing in stepOrbiting would bring
            // the camera to a halt.
            st.OrbitThrottle = 1.0;
            return;
        }
        stepAtSite(form, deltaTime, newTime, count);
    }
}

}  // namespace velmora
