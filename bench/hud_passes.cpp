// SPDX-License-Identifier: MIT
// What the HUD's passes cost a frame. The show is stepped and drawn offscreen as --record draws
// it: once without HUD texts and sprites, and once with each frame's texts (or sprites) drawn
// --repeat times over; the difference in the process's CPU time (every thread, the rasteriser's
// included) per frame, divided by the repeats, is one pass's cost, large enough to stand out of
// a shared machine's noise. The texts are also drawn as one quad each over the box their glyphs
// cover, and over almost no pixels (the same calls and glyphs): what is per pixel, what per call.
// Each run starts the show afresh at the same moment, so every variant draws the same frames;
// the variants alternate within each round, so a change in the machine's load spreads over all,
// and a first run that is not counted compiles the driver's shaders.
//   velmora3d_hud_passes [--size WxH] [--dpi N] [--start-utc T] [--fps] [--rounds N]
//                        [--warmup N] [--frames N] [--repeat N]
// Prints one JSON object: the runs, and per pass the median over rounds of ms per frame.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/show_app.h"
#include "core/random.h"
#include "host/screen_views.h"
#include "scene/hud_box.h"
#include "platform/egl/egl_offscreen.h"

namespace velmora {
namespace {

enum class Variant { Bare, Texts, Sprites, TextBoxes, TinyTexts, TinySprites };
constexpr const char* kVariantNames[] = {"bare", "texts", "sprites", "text_boxes", "tiny_texts", "tiny_sprites"};
constexpr int kVariants = 6;

// What drawing each text as one textured quad would cost: every text becomes a single glyph
// stretched over the box its glyphs cover (the same pixels, blending and texture).
void textsAsBoxes(std::vector<HudText>& texts) {
    for (HudText& t : texts) {
        const std::optional<HudBox> box = drawnBox(t);
        if (!box || t.font->widths['M'] <= 0) continue;
        t.text.resize(1);  // one glyph; "= \"M\"" trips a false -Wrestrict in GCC 12
        t.text[0] = 'M';
        t.alignment = TextAlignment::Left;
        t.layout = TextLayout::Top;
        t.rotation = 0;
        t.position = {box->left, box->top};
        t.scale = {box->width / t.font->widths['M'], box->height / t.font->charHeight};
    }
}

// The frame's HUD as the variant draws it: without texts and sprites, or with one of them
// repeated (in its own form).
void shape(ViewScene& s, Variant v, long repeat) {
    std::vector<HudText> texts;
    std::vector<HudSprite> sprites;
    if (v == Variant::Texts || v == Variant::TextBoxes || v == Variant::TinyTexts) texts = s.texts;
    if (v == Variant::Sprites || v == Variant::TinySprites) sprites = s.sprites;
    if (v == Variant::TextBoxes) textsAsBoxes(texts);
    // The same calls and glyphs over almost no pixels: what is left is per call.
    if (v == Variant::TinyTexts)
        for (HudText& t : texts) t.scale = {t.scale.x / 64, t.scale.y / 64};
    if (v == Variant::TinySprites)
        for (HudSprite& sp : sprites) sp.width = sp.height = 1;
    s.texts.clear();
    s.sprites.clear();
    for (long i = 0; i < repeat; ++i) {
        s.texts.insert(s.texts.end(), texts.begin(), texts.end());
        s.sprites.insert(s.sprites.end(), sprites.begin(), sprites.end());
    }
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

struct Run {
    double cpuMs = 0, wallMs = 0;
    long glyphs = 0, texts = 0, sprites = 0;  // drawn per frame, on average
};

void count(const ViewScene& s, Run& r, std::vector<GlyphQuad>& quads) {
    for (const HudText& t : s.texts) {
        if (!isDrawn(t)) continue;
        layoutText(*t.font, t.text, t.alignment, t.layout, quads);
        r.glyphs += static_cast<long>(quads.size());
        ++r.texts;
    }
    r.sprites += std::count_if(s.sprites.begin(), s.sprites.end(), [](const HudSprite& sp) { return isDrawn(sp); });
}

struct Bench {
    AppOptions o;
    long rounds = 3, warmup = 200, frames = 600, repeat = 10;
    egl::EglOffscreen* target = nullptr;

    Run run(Variant variant) const {
        processRandom().state = 0;  // every run draws the same show
        SimulatedWallClock clock(o.startUtc.value_or(1710936000));
        ShowApp app(clock, &egl::EglOffscreen::glProc, "");
        const Settings settings = runSettings(Settings{}, o);
        app.create(false, settings, "https://velmora.example/");
        const double scale = o.dpi ? scaleFromDpi(*o.dpi) : 1.0;
        if (o.dpi)
            app.setViews(planViews(clipMonitorsToWindow({}, 0, 0, o.width, o.height, scale),
                                   monitorsModeFromInt(settings.monitors)),
                         false, o.width, o.height);
        else
            app.resize(o.width, o.width, o.height);
        ViewScene drawn;
        std::vector<GlyphQuad> quads;
        Run r;
        double cpu0 = 0, wall0 = 0;
        const double dt = 1.0 / o.fps;
        for (long k = 1; k <= warmup + frames; ++k) {
            if (k == warmup + 1) {
                cpu0 = cpuSeconds();
                wall0 = wallSeconds();
            }
            clock.setElapsed(k * dt);
            app.step(dt, k * dt);
            app.renderer().prepareSunFlare(app.form().scene, app.form().scene);
            bool first = true;
            for (const ShowView& v : app.views()) {
                if (!v.showsShow) continue;
                drawn = v.drawn(app.form().scene);
                if (k > warmup && variant == Variant::Bare) count(drawn, r, quads);
                shape(drawn, variant, repeat);
                RenderTarget t{v.rect.x, v.surfaceHeight - v.rect.y - v.rect.height, v.rect.width, v.rect.height,
                               v.hudScale, first, false};
                app.renderer().render(app.form().scene, drawn, t);
                first = false;
            }
            target->endFrame();
        }
        std::vector<unsigned char> rgb;
        target->readPixels(rgb);  // the last frame is finished inside the measured time
        r.cpuMs = (cpuSeconds() - cpu0) * 1000 / static_cast<double>(frames);
        r.wallMs = (wallSeconds() - wall0) * 1000 / static_cast<double>(frames);
        r.glyphs /= frames;
        r.texts /= frames;
        r.sprites /= frames;
        return r;
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int benchMain(int argc, char** argv) {
    std::vector<std::string> args;
    Bench b;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        long* own = a == "--rounds"   ? &b.rounds
                    : a == "--warmup" ? &b.warmup
                    : a == "--frames" ? &b.frames
                    : a == "--repeat" ? &b.repeat
                                      : nullptr;
        if (own) {
            const auto n = i + 1 < argc ? parseFlagInteger(argv[++i], 0, 1000000) : std::nullopt;
            if (!n) {
                std::fprintf(stderr, "velmora3d_hud_passes: %s takes a whole number\n", a.c_str());
                return 2;
            }
            *own = static_cast<long>(*n);
            continue;
        }
        args.push_back(a);
    }
    std::string error;
    auto o = parseAppOptions(args, error);
    if (!o || b.frames <= 0 || b.rounds <= 0 || b.warmup < 0 || b.repeat <= 0) {
        std::fprintf(stderr, "velmora3d_hud_passes: %s\n", error.empty() ? "bad --rounds/--warmup/--frames/--repeat" : error.c_str());
        return 2;
    }
    b.o = *o;
    auto target = egl::EglOffscreen::create(b.o.width, b.o.height, error);
    if (!target) {
        std::fprintf(stderr, "velmora3d_hud_passes: %s\n", error.c_str());
        return 1;
    }
    b.target = target.get();
    std::vector<std::vector<Run>> runs(kVariants);
    // The first run compiles the driver's shaders for every state the show uses: not counted.
    b.run(Variant::Texts);
    b.run(Variant::Sprites);
    for (long round = 0; round < b.rounds; ++round)
        for (int j = 0; j < kVariants; ++j) {
            const int v = static_cast<int>((j + round) % kVariants);
            runs[v].push_back(b.run(static_cast<Variant>(v)));
        }
    std::printf("{\"size\":\"%dx%d\",\"dpi\":%g,\"warmup\":%ld,\"frames\":%ld,\"glyphs\":%ld,\"texts\":%ld,\"sprites\":%ld,\"runs\":{",
                b.o.width, b.o.height, b.o.dpi.value_or(96), b.warmup, b.frames, runs[0][0].glyphs, runs[0][0].texts,
                runs[0][0].sprites);
    std::vector<double> cpuMedian(kVariants);
    for (int v = 0; v < kVariants; ++v) {
        std::vector<double> cpu;
        std::printf("%s\"%s\":[", v ? "," : "", kVariantNames[v]);
        for (std::size_t i = 0; i < runs[v].size(); ++i) {
            std::printf("%s{\"cpu_ms\":%.3f,\"wall_ms\":%.3f}", i ? "," : "", runs[v][i].cpuMs, runs[v][i].wallMs);
            cpu.push_back(runs[v][i].cpuMs);
        }
        std::printf("]");
        cpuMedian[v] = median(cpu);
    }
    // Per round, the frame with the pass repeated less the bare frame, per repeat.
    std::printf("},\"repeat\":%ld,\"pass_cpu_ms\":{", b.repeat);
    for (int v = 1; v < kVariants; ++v) {
        std::vector<double> ms;
        for (long round = 0; round < b.rounds; ++round)
            ms.push_back((runs[v][round].cpuMs - runs[0][round].cpuMs) / static_cast<double>(b.repeat));
        std::printf("%s\"%s\":%.3f", v > 1 ? "," : "", kVariantNames[v], median(ms));
    }
    std::printf("},\"bare_frame_cpu_ms\":%.3f}\n", cpuMedian[0]);
    return 0;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) { return velmora::benchMain(argc, argv); }
