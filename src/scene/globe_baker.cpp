// SPDX-License-Identifier: MIT
#include "scene/globe_baker.h"

#include <atomic>
#include <exception>
#include <utility>

#include "platform/background_work.h"

namespace velmora {

namespace {

constexpr MaterialRef kMaps[2] = {{MaterialLibraryId::Main, 0}, {MaterialLibraryId::Main, 1}};

bool sameColor(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Everything the bake reads; the flare's place is not.
bool sameLighting(const GlobeLightingInput& a, const GlobeLightingInput& b) {
    return a.material == b.material && a.turnAngle == b.turnAngle && a.blendNight == b.blendNight &&
           a.sunDeclination == b.sunDeclination && a.twilightNightLights == b.twilightNightLights &&
           sameColor(a.light.ambient, b.light.ambient) && sameColor(a.light.diffuse, b.light.diffuse);
}

// Where a map of that density is kept: [2x, 4x].
int slotOf(Density d) { return d == Density::X4 ? 1 : 0; }

}  // namespace

struct GlobeBaker::Job {
    GlobeLightingInput in;
    Density density = Density::X1;
    std::array<const TexturePixels*, 2> base{};
    Maps decoded;  // the dense maps this job tried
    TexturePixels out;
    bool ok = false;
    std::atomic<bool> done{false};
    std::unique_ptr<BackgroundWork> worker;
};

GlobeBaker::GlobeBaker(AssetSource assets, BaseMap base) : assets_(std::move(assets)), base_(std::move(base)) {}

GlobeBaker::~GlobeBaker() { reset(); }

void GlobeBaker::reset() {
    if (job_ && job_->worker) job_->worker->wait();
    job_.reset();
    maps_ = Maps{};
    lit_ = TexturePixels{};
    baked_ = false;
}

unsigned long GlobeBaker::finishedBakes() const {
    return finished_ + (job_ && job_->done.load(std::memory_order_acquire) ? 1 : 0);
}

std::optional<TexturePixels> GlobeBaker::decode(int map, Density density) const {
    auto p = decodeMaterialPicture(assets_, kMaps[map], density, MipChain::Skip);
    if (!p || p->levels.empty()) return std::nullopt;
    return p;
}

const TexturePixels* GlobeBaker::pick(int map, Density density, Maps& decoded, const TexturePixels* base) const {
    for (Density d = density; d != Density::X1; d = d == Density::X4 ? Density::X2 : Density::X1) {
        if (const Slot& kept = maps_[map][slotOf(d)]; kept.tried) {
            if (kept.pixels) return &*kept.pixels;
            continue;
        }
        Slot& s = decoded[map][slotOf(d)];
        s.tried = true;
        s.pixels = decode(map, d);
        if (s.pixels) return &*s.pixels;
    }
    return base;
}

bool GlobeBaker::bakeHere(const GlobeLightingInput& in, Density density) {
    const TexturePixels* day = pick(0, density, maps_, base_(kMaps[0]));
    const TexturePixels* night = in.blendNight ? pick(1, density, maps_, base_(kMaps[1])) : nullptr;
    if (!day || !bakeLitGlobe(*day, night, in, lit_)) return false;
    bakedFor_ = in;
    bakedDensity_ = density;
    baked_ = true;
    return true;
}

void GlobeBaker::run(const GlobeBaker& self, Job& job) {
    try {
        // The maps the caller holds are read, never changed, while the job runs; those it
        // decodes are its own until adopted.
        const TexturePixels* day = self.pick(0, job.density, job.decoded, job.base[0]);
        const TexturePixels* night = job.in.blendNight ? self.pick(1, job.density, job.decoded, job.base[1]) : nullptr;
        job.ok = day && bakeLitGlobe(*day, night, job.in, job.out);
    } catch (const std::exception&) {
        job.ok = false;  // out of memory: the last picture stays
    }
    job.done.store(true, std::memory_order_release);
}

void GlobeBaker::startJob(const GlobeLightingInput& in, Density density, bool fresh) {
    job_ = std::make_unique<Job>();
    job_->in = in;
    job_->density = density;
    // Taken here: the caller's maps are looked up on its own thread only.
    job_->base = {base_(kMaps[0]), in.blendNight ? base_(kMaps[1]) : nullptr};
    // The job refills the last picture's buffers, unless that picture is still to be shown.
    if (!fresh) job_->out = std::move(lit_);
    job_->worker = std::make_unique<BackgroundWork>([this, job = job_.get()] { run(*this, *job); });
}

bool GlobeBaker::adoptJob() {
    Job& job = *job_;
    job.worker->wait();
    for (int map = 0; map < 2; ++map)
        for (int d = 0; d < 2; ++d)
            if (job.decoded[map][d].tried) maps_[map][d] = std::move(job.decoded[map][d]);
    lit_ = std::move(job.out);
    // A failed bake is not tried again for the same light: the last picture stays until it moves.
    bakedFor_ = job.in;
    bakedDensity_ = job.density;
    const bool fresh = job.ok;
    baked_ = baked_ || fresh;
    ++finished_;
    job_.reset();
    return fresh;
}

bool GlobeBaker::update(const GlobeLightingInput& in, Density density) {
    bool fresh = false;
    if (job_ && job_->done.load(std::memory_order_acquire)) fresh = adoptJob();
    if (job_ || (baked_ && bakedDensity_ == density && sameLighting(in, bakedFor_))) return fresh;
    if (background_ && baked_) {
        startJob(in, density, fresh);
        return fresh;
    }
    if (!background_ || !base_(kMaps[0])) return bakeHere(in, density) || fresh;
    // The first picture of a live show is the 1x one, made at once; a denser one follows.
    fresh = bakeHere(in, Density::X1) || fresh;
    if (baked_ && density != Density::X1) startJob(in, density, fresh);
    return fresh;
}

}  // namespace velmora
