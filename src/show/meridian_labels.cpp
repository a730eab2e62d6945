// SPDX-License-Identifier: MIT
#include "show/meridian_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/numerics.h"

namespace velmora {

namespace {

constexpr int kLabelCount = 7;
constexpr int kWindowDegrees = 30;
constexpr int kMinGap = 10;

HudText* labelText(MainForm& form, const MeridianLabel& label) { return form.textAt(label.LabelText); }

Marker* markerOf(MainForm& form, const TWonder& site) {
    if (site.Proxy < 0 || site.Proxy >= static_cast<int>(form.scene.markers.size())) return nullptr;
    return &form.scene.markers[static_cast<std::size_t>(site.Proxy)];
}

// Label positions are single-precision values kept in double fields. GCC 12's SLP vectoriser
// folds away a paired double-to-float-to-double round trip at -O2, so each coordinate goes
// through memory once.
double singleRounded(double v) {
    volatile float f = toSingle(v);
    return f;
}

int catalogueSize(const ShowState& st) {
    return std::min(std::max(st.WonderCount, 0), static_cast<std::int32_t>(st.Zuruzod.size()));
}

MeridianLabel& entry(ShowState& st, int number) { return st.MeridianLabels[static_cast<std::size_t>(number - 1)]; }

// Where the label is heading: its drawn y plus the part of the push still to come.
double key(MainForm& form, int number) {
    const MeridianLabel& label = entry(form.state, number);
    const HudText* t = labelText(form, label);
    return (t ? t->position.y : 0.0) + label.PendingY;
}

bool isVisible(MainForm& form, int number) {
    const HudText* t = labelText(form, entry(form.state, number));
    return t && t->visible;
}

// Pushes saturate: a wild projection must not overflow the offsets.
void shift(std::int32_t& v, std::int64_t by) {
    v = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v + by, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void push(MeridianLabel& label, std::int64_t by) {
    shift(label.OffsetY, by);
    shift(label.PendingY, by);
}

// The search for the new label's place relies on LabelOrder being a permutation of 1..7.
void repairLabelOrder(ShowState& st) {
    std::array<bool, kLabelCount + 1> seen{};
    bool ok = true;
    for (std::uint8_t n : st.LabelOrder) {
        if (n < 1 || n > kLabelCount || seen[n]) {
            ok = false;
            break;
        }
        seen[n] = true;
    }
    if (!ok)
        for (int i = 0; i < kLabelCount; ++i) st.LabelOrder[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
}

std::int32_t distanceFrom(std::int32_t m, std::int32_t meridian) {
    std::int64_t v = (static_cast<std::int64_t>(m) - meridian + 450) % 360;
    if (v < 0) v += 360;
    return static_cast<std::int32_t>(v - 90);
}

void placeLabel(MainForm& form, int siteIndex, const TWonder& site, double newTime) {
    ShowState& st = form.state;
    if (st.NextLabelSlot < 1 || st.NextLabelSlot > kLabelCount) st.NextLabelSlot = 1;
    const int k = st.NextLabelSlot;
    MeridianLabel& label = entry(st, k);
    HudText* text = labelText(form, label);

    label.SiteIndex = siteIndex;
    if (text) {
        text->text = site.Name;
        Scene::Projected p = form.scene.project(form.scene.markerWorldPosition(site.Proxy));
        const double h = form.scene.viewHeight;
        text->position = {singleRounded(p.x + 10.0), singleRounded((h - 10.0) - p.y)};
        text->modulate.a = 0.0f;
        text->visible = true;
    }
    label.StartTime = newTime;
    label.OffsetY = 0;
    label.PendingY = 0;

    SortLabelOrder(form);
    int p = 1;
    for (int i = 1; i <= kLabelCount; ++i)
        if (st.LabelOrder[static_cast<std::size_t>(i - 1)] == k) p = i;
    auto orderAt = [&](int i) { return static_cast<int>(st.LabelOrder[static_cast<std::size_t>(i - 1)]); };

    // Upward: each upper neighbour is compared with the new key of the one below, so a push
    // can travel up the whole stack.
    for (int i = p; i >= 2; --i) {
        int a = orderAt(i), b = orderAt(i - 1);
        if (!isVisible(form, a) || !isVisible(form, b)) continue;
        std::int32_t g = truncToInt32(toSingle(key(form, a) - key(form, b)));
        if (g < kMinGap) push(entry(st, b), -(11 - static_cast<std::int64_t>(g)));
    }
    for (int i = p; i <= kLabelCount - 1; ++i) {
        int a = orderAt(i), b = orderAt(i + 1);
        if (!isVisible(form, a) || !isVisible(form, b)) continue;
        std::int32_t g = truncToInt32(toSingle(key(form, b) - key(form, a)));
        if (g < kMinGap) push(entry(st, b), 11 - static_cast<std::int64_t>(g));
    }

    st.NextLabelSlot = static_cast<std::uint8_t>(st.NextLabelSlot >= kLabelCount ? 1 : st.NextLabelSlot + 1);
}

}  // namespace

void LayoutMeridianLabels(MainForm& form, std::int32_t m, double newTime) {
    ShowState& st = form.state;
    repairLabelOrder(st);
    const int count = catalogueSize(st);
    for (int e = 0; e < count; ++e) {
        const TWonder& site = st.Zuruzod[static_cast<std::size_t>(e)];
        Marker* marker = markerOf(form, site);
        const std::int32_t d = distanceFrom(m, site.Meridian);
        if (std::abs(d) > kWindowDegrees) {
            if (marker) marker->visible = false;
            continue;
        }
        // A site without a marker can never be shown as entering, so it gets no label either.
        if (!marker || marker->visible) continue;
        marker->visible = true;
        placeLabel(form, e, site, newTime);
    }
}

void SortLabelOrder(MainForm& form) {
    ShowState& st = form.state;
    repairLabelOrder(st);
    auto& order = st.LabelOrder;
    // A selection sort that swaps: equal keys can change places, and the layout relies on
    // exactly this order.
    for (int i = 0; i < kLabelCount - 1; ++i) {
        int smallest = i;
        for (int j = i + 1; j < kLabelCount; ++j)
            if (key(form, order[static_cast<std::size_t>(j)]) < key(form, order[static_cast<std::size_t>(smallest)]))
                smallest = j;
        if (smallest != i) std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(smallest)]);
    }
}

void UpdateMeridianLabels(MainForm& form, double newTime) {
    ShowState& st = form.state;
    const int count = catalogueSize(st);
    const double h = form.scene.viewHeight;
    for (MeridianLabel& label : st.MeridianLabels) {
        HudText* text = labelText(form, label);
        if (!text || !text->visible) continue;
        const TWonder* site =
            label.SiteIndex >= 0 && label.SiteIndex < count ? &st.Zuruzod[static_cast<std::size_t>(label.SiteIndex)] : nullptr;
        const Marker* marker = site ? markerOf(form, *site) : nullptr;
        // A label naming no site has nothing to follow; treating it as left lets it fade out.
        const bool siteShown = marker && marker->visible;

        const std::int32_t s = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(label.OffsetY) - label.PendingY,
                                     std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        if (label.PendingY > 0) --label.PendingY;
        else if (label.PendingY < 0) ++label.PendingY;

        if (site) {
            Scene::Projected p = form.scene.project(form.scene.markerWorldPosition(site->Proxy));
            text->position = {singleRounded(p.x + 13.0), singleRounded((h - 10.0) - p.y + s)};
        }

        if (siteShown) {
            double f = newTime - label.StartTime;
            text->modulate.a = f >= 0.5 ? 1.0f : toSingle(std::max(0.0, f / 0.5));
        } else if (text->modulate.a == 1.0f) {
            // 0.9 marks the frame in which the fade-out starts.
            label.StartTime = newTime;
            text->modulate.a = 0.9f;
        } else {
            double f = newTime - label.StartTime;
            if (f >= 2.0) {
                text->visible = false;
                label.OffsetY = 0;
                label.PendingY = 0;
                text->position.y = 0;
            } else {
                text->modulate.a = toSingle(std::min(1.0, (2.0 - f) / 2.0));
            }
        }
    }
}

}  // namespace velmora
