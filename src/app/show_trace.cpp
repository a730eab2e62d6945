// SPDX-License-Identifier: MIT
#include "app/show_trace.h"

#include <optional>
#include <utility>

#include "app/json_text.h"
#include "content/earth_turn.h"
#include "scene/hud_box.h"
#include "show/show_cycle.h"

namespace velmora {

namespace {

// Turns HUD pixels into the view's window pixels: at scale 2, a box at left 10 with width 30 is
// written as 20 and 60. A missing box becomes null, so the key is present either way.
void box(JsonWriter& j, const std::optional<HudBox>& b, double hudScale) {
    if (!b) {
        j.null("box");
        return;
    }
    j.beginArray("box")
        .number(b->left * hudScale)
        .number(b->top * hudScale)
        .number(b->width * hudScale)
        .number(b->height * hudScale)
        .end();
}

}  // namespace

// Appends to out without clearing it, which is left to the caller. The show's state, camera, sun
// and markers come from the form, while texts, sprites and labels are looked up in view, so their
// places are those after any layout or fitting for that view.
void appendTraceLine(std::string& out, const MainForm& f, const ViewScene& view, long frame, double deltaTime,
                     double newTime, double hudScale) {
    const ShowState& st = f.state;
    JsonWriter j(out);
    j.beginObject()
        .number("frame", static_cast<double>(frame))
        .number("newTime", newTime)
        .number("deltaTime", deltaTime)
        .number("ShowPhase", st.ShowPhase)
        .number("CurrentWonder", st.CurrentWonder)
        .number("CameraMeridian", CameraMeridian(f.scene))
        .number("OrbitSpeed", st.OrbitSpeed)
        .number("SiteTime", st.SiteTime)
        .number("ShowSeconds", st.ShowSeconds)
        .number("OrbitRate", st.OrbitRate)
        .number("CalloutX", st.CalloutX)
        .number("CalloutY", st.CalloutY)
        .number("HudRefreshTimer", st.HudRefreshTimer)
        .number("BannerTimer", st.BannerTimer)
        .number("TurnAngle", f.scene.globeTurnAngle);
    const SunPosition sun = sceneSun(f.scene);
    j.number("sunLatitude", sun.subsolarLatitude).number("sunLongitude", sun.subsolarLongitude);
    const Vec3 cam = f.scene.camera.position();
    j.beginArray("camera").number(cam.x).number(cam.y).number(cam.z).end();
    j.number("sunFlareSize", f.scene.sunFlare.size)
        .number("sunStreakAngle", f.scene.sunFlare.streakAngle)
        .integer("siteFlareVisible", f.scene.siteFlare.visible ? 1 : 0)
        .number("siteFlareSize", f.scene.siteFlare.currentSize);
    const std::pair<const char*, int> texts[] = {
        {"GLTimeText", f.hud.GLTimeText},   {"GLFPSText", f.hud.GLFPSText},
        {"BannerText", f.hud.BannerText},   {"TitleText", f.hud.TitleText},
        {"StatusText", f.hud.StatusText},   {"DescriptionText", f.hud.DescriptionText},
        {"CaptionText", f.hud.CaptionText},
    };
    for (const auto& [key, handle] : texts) {
        const HudText* t = view.textAt(handle);
        // A handle that finds no text leaves its key out altogether, unlike a text without a box,
        // whose box is null.
        if (!t) continue;
        j.beginObject(key)
            .boolean("visible", t->visible)
            .number("alpha", t->modulate.a)
            .number("x", t->position.x)
            .number("y", t->position.y)
            .text("text", t->text);
        // The x and y above stay in HUD pixels; just the box is scaled. At a scale other than 1
        // the two cannot be compared directly.
        box(j, drawnBox(*t), hudScale);
        j.end();
    }
    const std::pair<const char*, int> sprites[] = {
        {"velmora", f.hud.velmora}, {"WonderIcoSprite", f.hud.WonderIcoSprite},
        {"WonderPictureSprite", f.hud.WonderPictureSprite}};
    for (const auto& [key, handle] : sprites) {
        const HudSprite* s = view.spriteAt(handle);
        if (!s) continue;
        j.beginObject(key).boolean("visible", s->visible);
        box(j, drawnBox(*s), hudScale);
        j.end();
    }
    j.beginArray("labels");
    for (const MeridianLabel& l : st.MeridianLabels) {
        // Labels without a text are skipped, so an entry's place in the array need not match its
        // place in MeridianLabels; the site number tells which one it is.
        const HudText* t = view.textAt(l.LabelText);
        if (!t) continue;
        j.beginObject()
            .integer("site", l.SiteIndex)
            .boolean("visible", t->visible)
            .number("alpha", t->modulate.a)
            .number("x", t->position.x)
            .number("y", t->position.y);
        box(j, drawnBox(*t), hudScale);
        j.end();
    }
    j.end().beginArray("markers");
    // Lists the indices of the visible markers: if just 0 and 3 are visible, the array is [0,3].
    for (std::size_t i = 0; i < f.scene.markers.size(); ++i)
        if (f.scene.markers[i].visible) j.integer(static_cast<long long>(i));
    // The first end closes the markers array, the second the object opened at the top. The line
    // break follows once the object is complete, which keeps one object to a line.
    j.end().end();
    out += '\n';
}

}  // namespace velmora
