// SPDX-License-Identifier: MIT
#include "app/show_app.h"

#include <array>
#include <cstdio>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "content/earth_turn.h"
#include "content/layout.h"
#include "content/hud_fit.h"
#include "content/view_layout.h"
#include "platform/assets.h"
#include "platform/background_work.h"
#include "show/progress_overlay.h"
#include "app/show_trace.h"
#include "scene/materials.h"
#include "platform/system_font.h"
#include "scene/bitmap_font.h"
#include "show/frame_step.h"
#include "show/show_cycle.h"

namespace velmora {

namespace {

// The stand-in for the declared "MS Sans Serif", bold, 12-pixel characters.
BitmapFont systemFont() { return rasterizeSystemFont("sans-serif", 12, true); }
// Takes the base raster because the denser one is made to be attached to it by
// attachDenserSystemFont().
BitmapFont denserSystemFont(const BitmapFont& base) { return rasterizeDenserSystemFont("sans-serif", 12, true, base); }

constexpr MaterialRef kDayMap{MaterialLibraryId::Main, 0};
constexpr MaterialRef kNightMap{MaterialLibraryId::Main, 1};

}  // namespace

// The worker fills these fields and the caller's thread reads them. Nothing here is locked: the
// constructor sets nightMap before the worker starts, and create() touches the results only after
// finish().
struct StartupPrefetch::Work {
    bool nightMap = true;
    std::optional<BitmapFont> font;
    std::vector<std::pair<MaterialRef, TexturePixels>> pictures;
    std::exception_ptr error;
    std::unique_ptr<BackgroundWork> worker;

    void run() {
        try {
            // The maps are read at level 0 only: the globe's baked picture is made from them.
            if (auto day = decodeMaterialPicture(embeddedAsset, kDayMap, false, MipChain::Skip))
                pictures.emplace_back(kDayMap, std::move(*day));
            if (nightMap)
                if (auto night = decodeMaterialPicture(embeddedAsset, kNightMap, false, MipChain::Skip))
                    pictures.emplace_back(kNightMap, std::move(*night));
            font = systemFont();
        } catch (...) {
            // Kept rather than thrown, since an exception leaving a thread's function would end
            // the process. What was decoded before the failure stays in pictures, so create() has
            // to look at error before it uses anything.
            error = std::current_exception();
        }
    }

    // Waits for the worker; afterwards everything above belongs to the caller's thread.
    void finish() {
        if (worker) worker->wait();
    }
};

StartupPrefetch::StartupPrefetch(bool enabled, std::string_view hiddenExtensions) {
    if (!enabled) return;
    work_ = std::make_unique<Work>();
    // No GL context is needed for this answer: the caps are parsed from a list that names just the
    // two combiner extensions, less the hidden ones. It must be set before the worker starts,
    // because run() reads it without a lock.
    work_->nightMap = parseGlCaps("GL_ARB_multitexture GL_ARB_texture_env_combine", hiddenExtensions).combinerUsable();
    // The lambda holds a plain pointer to the heap-allocated Work. That stays valid because the
    // destructor waits for the worker before work_ is released.
    work_->worker = std::make_unique<BackgroundWork>([w = work_.get()] { w->run(); });
}

StartupPrefetch::~StartupPrefetch() {
    if (work_) work_->finish();
}

ShowApp::ShowApp(WallClock& clock, GlProcLoader loader, std::string hiddenExtensions, int glSamples)
    : clock_(clock) {
    renderer_ = std::make_unique<GlRenderer>(embeddedAsset, loader, std::move(hiddenExtensions), glSamples);
}

ShowApp::~ShowApp() = default;

void ShowApp::create(bool previewMode, const Settings& settings, const std::string& campaignUrl,
                     StartupPrefetch* prefetch) {
    form_.state.PreviewMode = previewMode;
    StartupEnv env;
    env.combinerAvailable = renderer_->caps().combinerUsable();
    env.settings = settings;
    env.assets = embeddedAsset;
    env.systemFont = systemFont;
    StartupPrefetch::Work* ahead = prefetch ? prefetch->work_.get() : nullptr;
    // A preview takes nothing from the prefetch and does not wait for it here; the prefetch's
    // destructor does the waiting.
    if (ahead && !previewMode) {
        ahead->finish();
        // Work that failed ahead (out of memory) is simply done again below, as without it.
        if (ahead->error) {
            // A failure drops all the results, also those finished before it: if the day map was
            // decoded and the font then threw, both are made again.
            ahead->pictures.clear();
            ahead->font.reset();
        }
        for (auto& [ref, pixels] : ahead->pictures) renderer_->adoptPicture(ref, std::move(pixels));
        ahead->pictures.clear();
        if (ahead->font)
            env.systemFont = [ahead] {
                // The prefetched font can be handed out just once, as it is moved away. A later
                // call finds the optional empty and rasterises the font anew.
                if (!ahead->font) return systemFont();
                BitmapFont font = std::move(*ahead->font);
                ahead->font.reset();
                return font;
            };
    }
    clockFormat_ = settings.clockFormat;
    sky_ = settings.sky;
    env.localTimeText = clock_.localTimeText(clockFormat_);
    env.utc = clock_.utc();
    env.campaignUrl = campaignUrl;
    FormCreate(form_, env);
    // The first clock text was taken before the clock's font was loaded; now it can be checked.
    if (HudText* time = form_.textAt(form_.hud.GLTimeText)) time->text = localTimeText();
    layoutViews();
}

// Replaces the planned views by a single one in which HUD pixels equal window pixels. It has no
// layout of its own and no fitted copy, so until the next layoutViews() it draws the form's scene
// directly.
void ShowApp::resize(int formWidth, int width, int height) {
    ShowView whole;
    whole.rect = ViewRect{0, 0, width, height, 1.0, true};
    whole.hudWidth = width;
    whole.hudHeight = height;
    whole.surfaceHeight = height;
    views_.assign(1, whole);
    uncovered_ = false;
    clearOnce_ = false;
    stepView_ = 0;
    drawn_ = false;  // a new layout is drawn whatever the frame's picture
    FormResize(form_, formWidth, width, height);
}

void ShowApp::setViews(const std::vector<ViewPlan>& plans, bool hosted, int windowWidth, int windowHeight) {
    views_.clear();
    drawn_ = false;  // the frame key holds the show, not the layout: a new layout is drawn
    std::vector<ViewRect> rects;
    for (const ViewPlan& p : plans) rects.push_back(p.rect);
    const bool oneSurface = viewsShareOneSurface(rects);
    // Monitors of different sizes leave parts of the window outside every view: kept black.
    long long covered = 0;
    for (const ViewRect& r : rects) covered += static_cast<long long>(r.width) * r.height;
    // The sum takes the views as not overlapping. For example, 1920x1080 beside 1280x1024 covers
    // 3,384,320 pixels of a 3200x1080 window's 3,456,000, so a strip is left uncovered.
    uncovered_ = oneSurface && covered < static_cast<long long>(windowWidth) * windowHeight;
    clearOnce_ = oneSurface && (uncovered_ || plans.size() > 1);
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
    for (const ViewPlan& p : plans) {
        ShowView v;
        v.rect = p.rect;
        v.showsShow = p.showsShow;
        v.hudScale = hudScale(p.rect, hosted);
        v.hudWidth = logicalExtent(p.rect.width, v.hudScale);
        v.hudHeight = logicalExtent(p.rect.height, v.hudScale);
        // With a surface of its own, a view ends at the surface's last row, which makes the
        // bottom-up offset that render() computes 0.
        v.surfaceHeight = oneSurface ? windowHeight : p.rect.y + p.rect.height;
        views_.push_back(v);
    }
    // Without views there is nothing to lay out; render() then falls back on a single view of the
    // scene's size.
    if (views_.empty()) return;
    stepView_ = 0;
    bool dense = false;
    for (const ShowView& v : views_) dense = dense || (v.showsShow && usesDensePictures(v.hudScale));
    if (dense) attachDenserSystemFont();
    // Picks a primary view that shows the show, or else the first that shows it. With black, show,
    // primary show, the choice goes from 0 to 1, as view 0 is black, and then to 2. If all are
    // black it stays 0.
    for (std::size_t i = 0; i < views_.size(); ++i)
        if (views_[i].showsShow && (views_[i].rect.primary || !views_[stepView_].showsShow)) stepView_ = i;
    const ShowView& s = views_[stepView_];
    // Needs the final stepView_, as each view is compared with it. Black views and those of the
    // same HUD size do without a layout of their own, which saves the work after each step.
    for (std::size_t i = 0; i < views_.size(); ++i)
        views_[i].ownLayout = i != stepView_ && views_[i].showsShow &&
                              (views_[i].hudWidth != s.hudWidth || views_[i].hudHeight != s.hudHeight);
    drawn_ = false;
    FormResize(form_, s.hudWidth, s.hudWidth, s.hudHeight);
    layoutViews();
}

// Rebuilds what the views draw from the form's current state, so it has to run after whatever
// changes that state or the views. A view draws its fitted copy if there is one, else its own
// layout, else the form's scene.
void ShowApp::layoutViews() {
    if (views_.empty()) return;
    const ShowView& s = views_[stepView_];
    const ShowState& st = form_.state;
    std::array<int, 7> labels{};
    for (std::size_t i = 0; i < labels.size(); ++i) labels[i] = st.MeridianLabels[i].LabelText;
    for (ShowView& v : views_) {
        CalloutPoint callout{st.CalloutX, st.CalloutY};
        if (v.ownLayout) callout = layoutView(form_, s.hudWidth, s.hudHeight, v.hudWidth, v.hudHeight, v.scene);
        // Cleared first, so that a copy fitted for an earlier step is not drawn when this one
        // needs no fitting.
        v.fitted = false;
        if (!v.showsShow || st.PreviewMode) continue;
        const ViewScene& base = v.ownLayout ? v.scene : static_cast<const ViewScene&>(form_.scene);
        v.fit = base;
        HudFit fit = fitHud(v.fit, form_.hud, labels);
        // Room made for the labels may leave none for the banner: then the labels give way.
        if (!fit.complete) {
            // Starts again from the unfitted scene, so that nothing of the first attempt remains
            // in the copy.
            v.fit = base;
            fit = fitHud(v.fit, form_.hud);
        }
        if (!fit.changed) continue;
        v.fitted = true;
        // The copied overlay was drawn for the unfitted HUD, so it is drawn again with the panel
        // scale and icon offset the fit arrived at.
        drawProgressOverlay(v.fit.overlay, st, callout.x, callout.y, fit.panelScale, fit.iconOffset);
    }
}

const ViewScene& ShowApp::stepScene() const {
    return views_.empty() ? form_.scene : views_[stepView_].drawn(form_.scene);
}

void ShowApp::attachDenserSystemFont() {
    if (denserSystemFontTried_) return;
    // Set before the attempt, so a failure is not repeated at each later setViews().
    denserSystemFontTried_ = true;
    // The fonts that hold the system raster: the caption's, and a stored one that failed to load.
    std::vector<BitmapFont*> fonts;
    for (BitmapFont* f : {&form_.GLStoredBitmapFont4, &form_.GLStoredBitmapFont2, &form_.GLStoredBitmapFont3})
        if (!f->loadedFromFile && !f->denser && f->glyphs.width > 0) fonts.push_back(f);
    if (fonts.empty() || !attachDenser(*fonts.front(), denserSystemFont(*fonts.front()))) return;
    // The others are copies of the same raster: they share its dense glyphs (one texture).
    for (BitmapFont* f : fonts)
        if (f->glyphs.coverage == fonts.front()->glyphs.coverage && f->widths == fonts.front()->widths &&
            f->charHeight == fonts.front()->charHeight)
            f->denser = fonts.front()->denser;
}

void ShowApp::UpdateEarthTurn() { UpdateSky(form_, sky_, clock_.utc()); }

// The predicate lets the clock test a text against the font that will draw it. Without a text or
// font there is nothing to test, and the plain text is returned.
std::string ShowApp::localTimeText() {
    const HudText* time = form_.textAt(form_.hud.GLTimeText);
    const BitmapFont* font = time ? time->font : nullptr;
    if (!font) return clock_.localTimeText(clockFormat_);
    return clock_.localTimeText(clockFormat_,
                                [font](std::string_view text) { return drawsEveryCharacter(*font, text); });
}

// StepFrame calls back into this object through FrameHost for the sky, the clock text and the
// caption. The views are laid out after it, and the trace comes last because it reports the scene
// they draw.
void ShowApp::step(double deltaTime, double newTime) {
    StepFrame(form_, *this, deltaTime, newTime);
    layoutViews();
    // Time runs whether or not a frame is drawn; render() counts the frames.
    form_.frameStats.seconds += deltaTime;
    ++frame_;
    if (trace_) writeTrace(deltaTime, newTime);
}

bool ShowApp::softwareRenderer() const { return renderer_ && renderer_->caps().softwareRenderer; }

bool ShowApp::render(bool force, const std::function<void(std::size_t)>& beginView) {
    ++form_.frameStats.frames;
    key_.clear();
    key_.add(form_.scene);
    // A finished globe bake changes the picture although the scene stays the same, so it is part
    // of the key.
    key_.addValue(renderer_->globeBakesFinished());
    if (drawn_ && !force && key_ == drawnKey_) return false;
    if (views_.empty()) resize(form_.scene.viewWidth, form_.scene.viewWidth, form_.scene.viewHeight);
    // Drawn before any view, as the views then draw over the part of the drawable it used.
    if (beginView) beginView(0);
    if (!form_.state.PreviewMode) renderer_->prepareSunFlare(form_.scene);
    if (clearOnce_) renderer_->clearDrawable(windowWidth_, windowHeight_);
    bool first = true;
    for (std::size_t i = 0; i < views_.size(); ++i) {
        const ShowView& v = views_[i];
        // View 0 was begun above, before the flare was prepared, and must not be begun twice.
        if (beginView && i > 0) beginView(i);
        // GL counts rows from the bottom: a view at y 0, 1024 high, on a surface 1080 high starts
        // at row 1080 - 0 - 1024 = 56.
        RenderTarget target{v.rect.x, v.surfaceHeight - v.rect.y - v.rect.height, v.rect.width, v.rect.height,
                            v.hudScale, first, clearOnce_};
        if (!v.showsShow) {
            // Clearing the whole drawable has already blackened this view when clearOnce_ is set.
            // A black view leaves first as it is, so the flag goes to the first view that draws
            // the show.
            if (!target.cleared) renderer_->clearView(target);
            continue;
        }
        renderer_->render(form_.scene, v.drawn(form_.scene), target);
        first = false;
    }
    std::swap(key_, drawnKey_);  // both keep their buffers: no allocation per frame
    drawn_ = true;
    return true;
}

// Expects trace_ to be set, which step() checks. The line is built in a kept buffer and written
// with one call.
void ShowApp::writeTrace(double deltaTime, double newTime) {
    traceLine_.clear();
    appendTraceLine(traceLine_, form_, stepScene(), frame_, deltaTime, newTime,
                    views_.empty() ? 1.0 : views_[stepView_].hudScale);
    std::fwrite(traceLine_.data(), 1, traceLine_.size(), trace_);
}

}  // namespace velmora
