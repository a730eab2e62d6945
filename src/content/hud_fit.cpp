// SPDX-License-Identifier: MIT
#include "content/hud_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>

#include "scene/hud_box.h"

namespace velmora {

namespace {

// Room kept to the view's edges and between boxes wherever something had to move.
constexpr double kMargin = 4, kGap = 4;
// The panel's frame (Part of the overlay): its top-left corner is the panel's anchor.
constexpr HudBox kPanelFrame{28, 98, 260, 260};
// Below this the description alone would be too small to read: the whole panel shrinks instead.
constexpr double kLeastDescriptionScale = 0.75;
constexpr std::array<double, 6> kScales{1, 0.9, 0.8, 0.7, 0.6, 0.5};
constexpr std::size_t kMostBoxes = 24;

struct Element {
    HudText* text = nullptr;
    HudSprite* sprite = nullptr;

    std::optional<HudBox> box() const {
        if (text) return shownBox(*text);
        if (sprite) return drawnBox(*sprite);
        return std::nullopt;
    }
    Vec2 position() const { return text ? text->position : sprite->position; }
    // Shrinks by k about the anchor: the box shrinks about it too.
    void scaleAbout(Vec2 anchor, double k) const {
        Vec2& p = text ? text->position : sprite->position;
        p = {anchor.x + (p.x - anchor.x) * k, anchor.y + (p.y - anchor.y) * k};
        if (text) {
            text->scale = {text->scale.x * k, text->scale.y * k};
        } else {
            sprite->width *= k;
            sprite->height *= k;
        }
    }
    void moveBy(Vec2 d) const {
        Vec2& p = text ? text->position : sprite->position;
        p = {p.x + d.x, p.y + d.y};
    }
};

HudBox shrunk(const HudBox& b, Vec2 anchor, double k) {
    return {anchor.x + (b.left - anchor.x) * k, anchor.y + (b.top - anchor.y) * k, b.width * k, b.height * k};
}

HudBox unite(const HudBox& a, const HudBox& b) {
    const double l = std::min(a.left, b.left), t = std::min(a.top, b.top);
    return {l, t, std::max(a.right(), b.right()) - l, std::max(a.bottom(), b.bottom()) - t};
}

class Placer {
public:
    Placer(double width, double height) : width_(width), height_(height) {}

    void add(const HudBox& b) {
        if (count_ < boxes_.size()) boxes_[count_++] = b;
    }
    bool clear(const HudBox& b, double gap) const {
        const HudBox wide{b.left - gap, b.top - gap, b.width + 2 * gap, b.height + 2 * gap};
        for (std::size_t i = 0; i < count_; ++i)
            if (wide.overlaps(boxes_[i])) return false;
        return true;
    }
    bool fits(const HudBox& b) const { return b.inside(width_, height_) && clear(b, 0); }

    // Keeps the element where it is if it fits; otherwise moves it, and shrinks it only where
    // no move at full size clears it, the least distance that does. Soft boxes (site labels)
    // are avoided too where that can be done, never at the cost of a cut. False when nothing
    // changed (it fits, or nothing would); offset receives the move.
    bool place(const Element& e, bool mayShrink, Vec2* offset = nullptr, std::span<const HudBox> soft = {}) {
        const std::optional<HudBox> home = e.box();
        if (!home) return false;
        std::optional<Spot> spot;
        if (!soft.empty()) {
            const std::size_t hard = count_;
            for (const HudBox& b : soft) add(b);
            spot = search(*home, e.position(), mayShrink);
            count_ = hard;
        }
        if (!spot) spot = search(*home, e.position(), mayShrink);
        if (!spot) {
            add(*home);
            stuck_ = true;
            return false;
        }
        add(spot->box);
        if (spot->scale == 1 && spot->box.left == home->left && spot->box.top == home->top) return false;
        const HudBox b = shrunk(*home, e.position(), spot->scale);  // where shrinking alone puts it
        if (spot->scale < 1) e.scaleAbout(e.position(), spot->scale);
        const Vec2 d{spot->box.left - b.left, spot->box.top - b.top};
        e.moveBy(d);
        if (offset) *offset = d;
        return true;
    }

private:
    struct Spot {
        HudBox box;
        double scale = 1;
    };

    // Where the box goes: home if it fits, else the nearest place that clears every box at the
    // largest scale that has one; nullopt when none does.
    std::optional<Spot> search(const HudBox& home, Vec2 anchor, bool mayShrink) const {
        if (fits(home)) return Spot{home, 1};
        for (double s : kScales) {
            if (s < 1 && !mayShrink) break;
            const HudBox b = shrunk(home, anchor, s);
            std::optional<HudBox> best;
            double bestCost = 0;
            auto consider = [&](double dx, double dy) {
                HudBox c{b.left + dx, b.top + dy, b.width, b.height};
                if (!intoView(c)) return;
                if (!clear(c, kGap)) return;
                const double cost = std::hypot(c.left - b.left, c.top - b.top);
                if (!best || cost < bestCost) {
                    best = c;
                    bestCost = cost;
                }
            };
            // Beside each box already placed, in either axis or both, or just into the view.
            std::array<double, 2 * kMostBoxes + 1> dxs{}, dys{};
            std::size_t n = 1;
            for (std::size_t i = 0; i < count_; ++i, n += 2) {
                const HudBox& o = boxes_[i];
                dxs[n] = o.left - kGap - b.right();
                dxs[n + 1] = o.right() + kGap - b.left;
                dys[n] = o.top - kGap - b.bottom();
                dys[n + 1] = o.bottom() + kGap - b.top;
            }
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t k = 0; k < n; ++k) consider(dxs[i], dys[k]);
            if (best) return Spot{*best, s};
        }
        return std::nullopt;
    }

    // Shifts a box into the view, margins kept; false when it is larger than the view.
    bool intoView(HudBox& c) const {
        if (c.width > width_ - 2 * kMargin || c.height > height_ - 2 * kMargin) return false;
        c.left = std::clamp(c.left, kMargin, width_ - kMargin - c.width);
        c.top = std::clamp(c.top, kMargin, height_ - kMargin - c.height);
        return true;
    }

public:
    // An element found no place that clears the others and stays where it was laid out.
    bool stuck() const { return stuck_; }

private:
    double width_, height_;
    bool stuck_ = false;
    std::array<HudBox, kMostBoxes> boxes_{};
    std::size_t count_ = 0;
};

// The panel only shrinks: its picture and frame belong where the overlay draws them.
bool fitPanel(const std::array<Element, 4>& panel, const Element& description, double width, double height,
              Placer& placer, double& panelScale) {
    std::optional<HudBox> bounds;
    for (const Element& e : panel)
        if (auto b = e.box()) bounds = bounds ? unite(*bounds, *b) : *b;
    if (!bounds) return false;
    *bounds = unite(*bounds, kPanelFrame);
    bool changed = false;
    if (!bounds->inside(width, height)) {
        const std::optional<HudBox> d = description.box();
        const HudBox rest = [&] {
            HudBox r = kPanelFrame;
            for (const Element& e : panel)
                if (e.text != description.text)
                    if (auto b = e.box()) r = unite(r, *b);
            return r;
        }();
        const double kd = d ? (height - kMargin - d->top) / d->height : 0;
        if (d && rest.inside(width, height) && d->right() <= width && kd >= kLeastDescriptionScale) {
            description.scaleAbout({d->left, d->top}, kd);
        } else {
            const Vec2 a{kPanelFrame.left, kPanelFrame.top};
            const double k = std::clamp(std::min((height - kMargin - a.y) / (bounds->bottom() - a.y),
                                                 (width - kMargin - a.x) / (bounds->right() - a.x)),
                                        0.25, 1.0);
            for (const Element& e : panel)
                if (e.box()) e.scaleAbout(a, k);
            panelScale = k;
        }
        changed = true;
    }
    placer.add(panelScale < 1 ? shrunk(kPanelFrame, {kPanelFrame.left, kPanelFrame.top}, panelScale) : kPanelFrame);
    for (const Element& e : panel)
        if (auto b = e.box()) placer.add(*b);
    return changed;
}

}  // namespace

HudFit fitHud(ViewScene& view, const HudHandles& h, std::span<const int> labels) {
    HudFit fit;
    const double W = view.viewWidth, H = view.viewHeight;
    auto text = [&](int handle) { return Element{view.textAt(handle), nullptr}; };
    auto sprite = [&](int handle) { return Element{nullptr, view.spriteAt(handle)}; };
    Placer placer(W, H);
    const Element description = text(h.DescriptionText);
    const std::array<Element, 4> panel{sprite(h.WonderPictureSprite), text(h.TitleText), text(h.StatusText),
                                       description};
    fit.changed = fitPanel(panel, description, W, H, placer, fit.panelScale);
    // The site labels are avoided by the callout where it has room: they are drawn under it.
    std::array<HudBox, 7> labelBoxes{};
    std::size_t labelCount = 0;
    for (int handle : labels)
        if (const HudText* t = view.textAt(handle); t && labelCount < labelBoxes.size())
            if (auto b = drawnBox(*t)) labelBoxes[labelCount++] = *b;
    const std::span<const HudBox> soft(labelBoxes.data(), labelCount);
    const Element icon = sprite(h.WonderIcoSprite);
    const Element caption = text(h.CaptionText);
    if (icon.sprite && placer.place(icon, false, &fit.iconOffset, soft)) {
        fit.changed = true;
        if (caption.text) caption.moveBy(fit.iconOffset);  // the caption goes with its icon
    }
    for (const Element& e : {text(h.GLTimeText), text(h.GLFPSText), sprite(h.velmora)})
        if ((e.text || e.sprite) && placer.place(e, true)) fit.changed = true;
    if (caption.text && placer.place(caption, true, nullptr, soft)) fit.changed = true;
    if (const Element banner = text(h.BannerText); banner.text && placer.place(banner, true)) fit.changed = true;
    fit.complete = !placer.stuck();
    return fit;
}

}  // namespace velmora
