// SPDX-License-Identifier: MIT
// Long-run soak of the show without a window: start-up, then frame steps on a simulated clock
// for many hours of show time, checking after every step what must stay true however long
// the saver runs, and that memory does not grow.
//
//   velmora_soak [--hours H] [--seed N] [--seconds-per-site S] [--camera-speed C]
//
// Steps are 1/60 s with a little jitter, with an occasional long one (a busy machine, a
// stall). Exits 0 when every check held, 1 with the first broken one otherwise.
#include <malloc.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "content/earth_turn.h"
#include "content/layout.h"
#include "content/startup.h"
#include "fakes/fake_frame_host.h"
#include "scene/site_materials.h"
#include "platform/assets.h"
#include "show/frame_step.h"
#include "show/progress_overlay.h"
#include "show/show_cycle.h"

#if defined(__SANITIZE_ADDRESS__)
// Turns off the memory limits in checkEnd, because AddressSanitizer replaces the allocator and
// holds freed blocks back, which makes the figures useless for finding growth.
#define VELMORA_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test for the feature is nested, since a compiler without __has_feature could not parse it as
// part of the condition above.
#define VELMORA_SOAK_ASAN 1
#endif
#endif

namespace velmora {
namespace {

constexpr std::int64_t kStartEpoch = 1782043200;  // 2026-06-21 12:00:00 UTC
constexpr int kSites = kSiteCount;

struct Options {
    double hours = 48;
    std::uint32_t seed = 1;
    std::int32_t secondsPerSite = 10;
    std::int32_t cameraSpeed = 1;
};

// The wall clock of the simulated run: the start plus the show time.
UtcTime utcAt(double newTime) {
    // The cast drops the fraction of a second, so the clock moves on in whole seconds while the
    // frames run in between.
    const std::time_t t = static_cast<std::time_t>(kStartEpoch + static_cast<std::int64_t>(newTime));
    std::tm tm{};
    gmtime_r(&t, &tm);
    return {tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// A fixed sequence of step lengths, the same for every run with the same seed.
class StepSource {
public:
    explicit StepSource(std::uint32_t seed) : state_(seed) {}
    double next() {
        // The countdown starts at zero, so the first step of a run is a long one. It counts down
        // by the short steps alone.
        if (untilLong_ <= 0) {
            untilLong_ = 60 + uniform() * 1140;  // one long step every 1 to 20 minutes
            static constexpr double kLong[] = {0.25, 1.5, 5, 12, 30, 120};
            // The random value is below 1, so the index is 0 to 5; the remainder keeps it there in
            // any case.
            return kLong[static_cast<int>(uniform() * 6) % 6];
        }
        // The jitter is at most 0.003 s either way, so a short step lasts between about 13.7 and
        // 19.7 ms and stays positive.
        const double dt = 1.0 / 60 + (uniform() - 0.5) * 0.006;
        untilLong_ -= dt;
        return dt;
    }

private:
    double uniform() {
        // A linear congruential generator that relies on unsigned arithmetic wrapping at 32 bits.
        // Dividing by 2 to the 32nd maps the state to 0 up to, but not including, 1.
        state_ = state_ * 1664525u + 1013904223u;
        return state_ / 4294967296.0;
    }
    std::uint32_t state_;
    double untilLong_ = 0;
};

struct Memory {
    long residentKb = 0;
    long heapBytes = 0;
};

Memory sampleMemory() {
    Memory m;
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    // statm counts in pages: with pages of 4096 bytes, 1000 resident pages are 4000 KB. If the
    // file cannot be read, the value stays 0.
    if (statm >> size >> resident) m.residentKb = resident * (sysconf(_SC_PAGESIZE) / 1024);
    m.heapBytes = static_cast<long>(mallinfo2().uordblks);
    return m;
}

// Drives one form through the run. run() advances the simulated time and calls step(), which takes
// one frame and then checks the state it left. The first broken check is kept in failure_, which
// ends the loop, and report() turns the outcome into the exit code.
class Soak {
public:
    explicit Soak(const Options& o) : options_(o), steps_(o.seed) {
        // Both callbacks read newTime_ when they are called, so run() must advance it before the
        // frame step. They hold this, so the object has to stay where it was built.
        host_.onEarthTurn = [this] { UpdateEarthTurn(form_, utcAt(newTime_)); };
        host_.localTime = [this] {
            const UtcTime u = utcAt(newTime_);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", u.hour, u.minute, u.second);
            return std::string(buf);
        };
    }

    int run() {
        start();
        const double end = options_.hours * 3600;
        // Caches and buffers fill during the first minutes, so growth is measured from a later
        // point: after 1800 s in a run of 48 hours, after 900 s in a run of one hour.
        const double warmUp = std::min(1800.0, end / 4);
        double nextSample = 0;
        bool baselineTaken = false;
        while (newTime_ < end) {
            const double dt = steps_.next();
            newTime_ += dt;
            maxDelta_ = std::max(maxDelta_, dt);
            ++stepCount_;
            step(dt);
            if (!failure_.empty()) return report();
            if (newTime_ >= nextSample) {
                // The mark moves by a fixed 600 s from its last value and not from the current
                // time, so long steps do not shift the sampling grid.
                nextSample += 600;
                const Memory m = sampleMemory();
                if (newTime_ >= warmUp && !baselineTaken) {
                    baseline_ = m;
                    baselineTaken = true;
                }
                // The baseline sample counts towards the peak too, so the peak cannot be below the
                // baseline.
                if (baselineTaken) {
                    peak_.residentKb = std::max(peak_.residentKb, m.residentKb);
                    peak_.heapBytes = std::max(peak_.heapBytes, m.heapBytes);
                }
            }
            // A resize now and then, as when the display changes mode.
            if (stepCount_ % 500000 == 0) {
                const bool wide = stepCount_ % 1000000 == 0;
                resize(wide ? 1280 : 1024, wide ? 720 : 768);
            }
        }
        checkEnd();
        return report();
    }

private:
    void fail(const std::string& what) {
        // Later failures are often consequences of the first, so the first message and its step
        // are the ones kept.
        if (!failure_.empty()) return;
        char at[96];
        std::snprintf(at, sizeof at, " (step %ld, show time %.3f s)", stepCount_, newTime_);
        failure_ = what + at;
    }

    // Records a failure but does not return from the caller. Code after a require still runs and
    // has to guard its own indexes.
    void require(bool ok, const char* what) {
        if (!ok) fail(what);
    }

    void resize(int w, int h) { FormResize(form_, w, w, h); }

    void start() {
        StartupEnv env;
        env.settings = {.showFPS = false, .showSeconds = options_.secondsPerSite, .cameraSpeed = options_.cameraSpeed,
                        .orbitRate = options_.cameraSpeed * kOrbitRatePerSpeed};
        env.assets = embeddedAsset;
        env.localTimeText = host_.localTimeText();
        env.utc = utcAt(newTime_);
        FormCreate(form_, env);
        resize(1280, 720);
        // The object counts are taken once start-up and the first resize are done; every step
        // compares against them, which catches objects added or lost during the show.
        textCount_ = form_.scene.texts.size();
        spriteCount_ = form_.scene.sprites.size();
        starCount_ = form_.scene.sky.stars.size();
        expectedSite_ = form_.state.CurrentWonder;
        require(expectedSite_ == kFirstSite, "the tour starts at site 13");
        require(CameraMeridian(form_.scene) == 244, "the camera starts above meridian 244");
    }

    void step(double dt) {
        ShowState& st = form_.state;
        // Kept from before the frame, since the tour checks work on the change between two states.
        const int phaseBefore = st.ShowPhase;
        const int siteBefore = st.CurrentWonder;
        StepFrame(form_, host_, dt, newTime_);
        // The app's frame count, which the once-a-second frame-rate text reads.
        ++form_.frameStats.frames;
        form_.frameStats.seconds += dt;

        checkTour(phaseBefore, siteBefore, dt);
        checkCamera();
        checkTimersAndFlares(dt);
        checkTexts();
        checkLabels();
        require(form_.scene.texts.size() == textCount_ && form_.scene.sprites.size() == spriteCount_ &&
                    form_.scene.sky.stars.size() == starCount_ && form_.scene.markers.size() == kSites,
                "the scene keeps its objects");
        require(form_.scene.overlay.size() <= 16, "the overlay stays a handful of commands");
    }

    void checkTour(int phaseBefore, int siteBefore, double dt) {
        const ShowState& st = form_.state;
        require(st.CurrentWonder >= 0 && st.CurrentWonder < kSites, "CurrentWonder within 0..20");
        require(st.ShowPhase >= PhaseOrbiting && st.ShowPhase <= PhasePresenting, "ShowPhase within 1..4");
        // The arrival frame sets the site time to zero, so even a step of 120 s cannot arrive and
        // leave at once. Every visit is therefore seen here before the site changes.
        if (phaseBefore == PhaseOrbiting && st.ShowPhase == PhaseArrived) {
            require(st.CurrentWonder == expectedSite_, "sites are visited in catalogue order");
            ++visits_[static_cast<std::size_t>(st.CurrentWonder)];
            ++visitCount_;
            arrivedAt_ = newTime_;
        }
        if (st.CurrentWonder != siteBefore) {
            require(st.CurrentWonder == (siteBefore + 1) % kSites, "the tour moves one site on");
            require(phaseBefore >= PhaseArrived && st.ShowPhase == PhaseOrbiting, "the tour moves on from a site back to orbiting");
            // The site time was at most ShowSeconds before this step, so after it the excess
            // cannot be larger than the step itself, however long that was.
            require(st.SiteTime > st.ShowSeconds && st.SiteTime <= st.ShowSeconds + dt,
                    "a site is left in the first frame after ShowSeconds");
            // Set on departure and compared at the next arrival, so a site changed while orbiting
            // would be noticed.
            expectedSite_ = st.CurrentWonder;
            longestVisit_ = std::max(longestVisit_, newTime_ - arrivedAt_);
        }
        if (st.ShowPhase >= PhaseArrived) require(st.SiteTime >= 0 && st.SiteTime <= st.ShowSeconds, "SiteTime within 0..ShowSeconds");
        require(st.OrbitSpeed >= 0 && st.OrbitSpeed <= st.OrbitRate + 1e-9, "orbit speed within 0..OrbitRate");
        require(st.OrbitThrottle == 0.0 || st.OrbitThrottle == 1.0, "orbit throttle is 0 or 1");
    }

    void checkCamera() {
        const Vec3 c = form_.scene.camera.position();
        require(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z), "camera position is finite");
        // This is the distance from the vertical axis, not from the globe's centre; the height is
        // checked separately below.
        require(std::fabs(std::hypot(c.x, c.z) - 1.75) < 1e-9, "camera keeps its distance of 1.75");
        require(std::fabs(c.y - 0.3) < 1e-12, "camera keeps its height of 0.3");
        const std::int32_t m = CameraMeridian(form_.scene);
        require(m >= 0 && m < 360, "camera meridian within 0..359");
        require(form_.scene.globeTurnAngle >= -180 && form_.scene.globeTurnAngle <= 180, "globe turn within -180..180");
    }

    void checkTimersAndFlares(double dt) {
        const ShowState& st = form_.state;
        const Scene& sc = form_.scene;
        // The timer is reduced by the frame time and may pass zero within the frame, so it can
        // fall below zero by up to one step.
        require(st.HudRefreshTimer <= 1.0 && st.HudRefreshTimer > -dt - 1e-9, "HUD refresh timer within -dt..1");
        require(st.BannerTimer >= 0 && st.BannerTimer <= 60 && st.BannerTimer == std::floor(st.BannerTimer),
                "banner timer a whole number within 0..60");
        require(sc.sunFlare.streakAngle >= 0 && sc.sunFlare.streakAngle < 360, "sun streak angle within 0..360");
        require(sc.sunFlare.size >= 93 && sc.sunFlare.size <= 107, "sun flare size within 100 +- 7");
        require(sc.siteFlare.currentSize >= 0 && sc.siteFlare.currentSize <= 40, "site flare size within 0..40");
        require(sc.sunFlare.currentSize >= 0 && sc.sunFlare.currentSize <= 107, "sun flare radius within 0..107");
    }

    void checkTexts() {
        const HudHandles& h = form_.hud;
        for (int t : {h.TitleText, h.StatusText, h.DescriptionText}) {
            const float a = form_.text(t).modulate.a;
            require(a >= 0 && a <= 0.9f, "callout text alpha within 0..0.9");
        }
        // An exact comparison is right here, because the caption and the banner take no part in
        // the fade.
        require(form_.text(h.CaptionText).modulate.a == 0.9f, "caption alpha stays 0.9");
        require(form_.text(h.BannerText).modulate.a == 0.9f, "banner alpha stays 0.9");
        if (form_.state.ShowPhase == PhaseOrbiting)
            require(!form_.text(h.TitleText).visible && !form_.sprite(h.WonderPictureSprite).visible,
                    "no callout while orbiting");
    }

    void checkLabels() {
        const ShowState& st = form_.state;
        // Indexed directly by the values 1 to 7, so entry 0 stays unused.
        std::array<bool, 8> seen{};
        for (std::uint8_t n : st.LabelOrder) {
            require(n >= 1 && n <= 7 && !seen[n], "LabelOrder a permutation of 1..7");
            // The range is tested again because require does not stop the function, and a value
            // above 7 would write past the array.
            if (n >= 1 && n <= 7) seen[n] = true;
        }
        require(st.NextLabelSlot >= 1 && st.NextLabelSlot <= 7, "NextLabelSlot within 1..7");
        for (const MeridianLabel& l : st.MeridianLabels) {
            const HudText& t = form_.scene.texts.at(static_cast<std::size_t>(l.LabelText));
            require(t.modulate.a >= 0 && t.modulate.a <= 1, "label alpha within 0..1");
            require(std::isfinite(t.position.x) && std::isfinite(t.position.y), "label position finite");
            require(l.SiteIndex >= 0 && l.SiteIndex < kSites, "label names a site");
        }
        // Counts the visible markers by adding up their flags. The densest stretch is around
        // meridian 8, where the window from 338 to 38 takes in 11 sites, one below the limit.
        int markers = 0;
        for (const Marker& m : form_.scene.markers) markers += m.visible;
        // Sites within 30 degrees of the camera: never more than the catalogue's densest stretch.
        require(markers <= 12, "a bounded number of sites is marked");
    }

    void checkEnd() {
        const double shown = newTime_;
        // This holds only for runs long enough for a full lap, which takes at least 300 s at the
        // default settings.
        for (int i = 0; i < kSites; ++i)
            require(visits_[static_cast<std::size_t>(i)] >= 1, "every site is visited");
        // A lap is 360 degrees of orbit plus every visit; a lap more covers the long steps
        // that carry the camera past a site and round again.
        const double lap = 360.0 / (options_.cameraSpeed * 4) + kSites * options_.secondsPerSite;
        require(visitCount_ >= static_cast<long>(shown / lap / 2) * kSites, "the tour keeps going");
#ifndef VELMORA_SOAK_ASAN
        // Resident memory is held in KB and the heap in bytes, so the two limits are 1 MB and 64
        // KB.
        require(peak_.residentKb - baseline_.residentKb <= 1024, "resident memory does not grow");
        require(peak_.heapBytes - baseline_.heapBytes <= 64 * 1024, "heap in use does not grow");
#endif
    }

    // Prints the figures for a failed run as well, then returns the process's exit code: 1 for a
    // broken check, 0 otherwise.
    int report() {
        std::printf("soak: %.2f h of show time in %ld steps (longest step %.2f s), %ld site visits, "
                    "longest visit %.2f s\n",
                    newTime_ / 3600, stepCount_, maxDelta_, visitCount_, longestVisit_);
        std::printf("soak: visits per site:");
        for (long v : visits_) std::printf(" %ld", v);
        std::printf("\nsoak: resident memory %ld KB after warm-up, peak %ld KB; heap in use %ld B, peak %ld B%s\n",
                    baseline_.residentKb, peak_.residentKb, baseline_.heapBytes, peak_.heapBytes,
#ifdef VELMORA_SOAK_ASAN
                    " (not checked under AddressSanitizer)"
#else
                    ""
#endif
        );
        if (!failure_.empty()) {
            std::printf("soak: FAILED: %s\n", failure_.c_str());
            return 1;
        }
        std::printf("soak: ok\n");
        return 0;
    }

    Options options_;
    MainForm form_;
    test::FakeFrameHost host_;
    StepSource steps_;
    double newTime_ = 0, maxDelta_ = 0, arrivedAt_ = 0, longestVisit_ = 0;
    long stepCount_ = 0, visitCount_ = 0;
    std::array<long, kSites> visits_{};
    int expectedSite_ = 0;
    std::size_t textCount_ = 0, spriteCount_ = 0, starCount_ = 0;
    Memory baseline_, peak_;
    std::string failure_;
};

bool parseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Every option takes a value, so a name at the end of the line with nothing after it is an
        // error.
        if (i + 1 >= argc) return false;
        const char* v = argv[++i];
        char* end = nullptr;
        if (a == "--hours") o.hours = std::strtod(v, &end);
        else if (a == "--seed") o.seed = static_cast<std::uint32_t>(std::strtoul(v, &end, 10));
        else if (a == "--seconds-per-site") o.secondsPerSite = static_cast<std::int32_t>(std::strtol(v, &end, 10));
        else if (a == "--camera-speed") o.cameraSpeed = static_cast<std::int32_t>(std::strtol(v, &end, 10));
        else return false;
        // The number must use up the whole argument; for "10x" the end pointer stops at the x and
        // the argument is refused.
        if (!end || *end) return false;
    }
    // Zero or negative values would leave nothing to run or divide by zero in the lap length. The
    // seed is free.
    return o.hours > 0 && o.secondsPerSite > 0 && o.cameraSpeed > 0;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    velmora::Options o;
    if (!velmora::parseArgs(argc, argv, o)) {
        std::fprintf(stderr, "usage: velmora_soak [--hours H] [--seed N] [--seconds-per-site S] [--camera-speed C]\n");
        // A different code from the 1 of a failed check, so a script can tell a wrong call from a
        // broken show.
        return 2;
    }
    velmora::Soak soak(o);
    return soak.run();
}
