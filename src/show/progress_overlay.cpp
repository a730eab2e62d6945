// SPDX-License-Identifier: MIT
#include "show/progress_overlay.h"

#include <algorithm>

#include "core/numerics.h"

namespace velmora {

namespace {

constexpr Color kCalloutGreen{170.0f / 255, 255.0f / 255, 0.0f, 1.0f};
constexpr Color kPanelSilver{192.0f / 255, 192.0f / 255, 192.0f / 255, 1.0f};
// The most commands one frame draws (callout 5, panel 7); reserved once so frames never allocate.
constexpr std::size_t kMaxCommands = 12;

// The canvas pen: colour, alpha and width stay until changed, as the drawing code below assumes.
struct Pen {
    std::vector<CanvasCommand>& out;
    Color color{};
    float width = 1;
    double panelScale = 1;  // points shrink about the panel's top-left corner

    void alpha(float a) { color.a = a; }
    void add(CanvasCommand::Kind kind, float x0, float y0, float x1, float y1) {
        if (panelScale != 1) {
            auto sx = [&](float x) { return static_cast<float>(28 + (x - 28) * panelScale); };
            auto sy = [&](float y) { return static_cast<float>(98 + (y - 98) * panelScale); };
            x0 = sx(x0);
            x1 = sx(x1);
            y0 = sy(y0);
            y1 = sy(y1);
        }
        out.push_back({kind, x0, y0, x1, y1, color, width});
    }
    void line(float x0, float y0, float x1, float y1) { add(CanvasCommand::Kind::Line, x0, y0, x1, y1); }
};

void bracket(Pen& pen, float y, float tickEnd) {
    pen.line(28, y, 288, y);
    pen.line(28, y, 28, tickEnd);
    pen.line(288, y, 288, tickEnd);
}

}  // namespace

void GLStageViewer1PostRender(MainForm& form) {
    drawProgressOverlay(form.scene.overlay, form.state, form.state.CalloutX, form.state.CalloutY);
}

void drawProgressOverlay(std::vector<CanvasCommand>& out, const ShowState& st, std::int32_t calloutX,
                         std::int32_t calloutY, double panelScale, Vec2 iconOffset) {
    out.clear();
    if (st.PreviewMode || st.ShowPhase < PhaseArrived || st.ShowPhase > PhasePresenting) return;
    if (out.capacity() < kMaxCommands) out.reserve(kMaxCommands);

    const float x = static_cast<float>(calloutX), y = static_cast<float>(calloutY);
    Pen pen{out, kCalloutGreen, 3};
    pen.alpha(0.4f);
    pen.add(CanvasCommand::Kind::Ellipse, x, y, 10, 10);
    // A brighter thin ring inside the fainter wide one.
    pen.alpha(0.6f);
    pen.width = 2;
    pen.add(CanvasCommand::Kind::Ellipse, x, y, 10, 10);
    // The icon's frame where the view put the icon; the leader ends at the frame.
    const float ix = x + static_cast<float>(iconOffset.x), iy = y + static_cast<float>(iconOffset.y);
    pen.line(x + 7, y - 7, ix + 100, iy - 100);
    pen.alpha(0.45f);
    pen.line(ix + 100, iy - 100, ix + 120, iy - 100);
    pen.add(CanvasCommand::Kind::Rect, ix + 120, iy - 66, ix + 188, iy - 134);

    if (st.ShowPhase < PhaseUnrolling) return;
    pen.panelScale = panelScale;
    pen.color = kPanelSilver;
    pen.alpha(0.45f);
    bracket(pen, 98, 110);

    const double S = st.SiteTime, T = st.ShowSeconds;
    double r;
    if (st.ShowPhase == PhaseUnrolling) r = S - 1.0;
    else if (T - S < 1.0) r = T - S;
    else {
        bracket(pen, 358, 346);
        return;
    }
    // Outside a regular step the fraction could leave 0..1; the panel never grows past its frame.
    r = std::clamp(r, 0.0, 1.0);
    pen.alpha(0.3f);
    pen.add(CanvasCommand::Kind::FillRect, 30, 100, 286, toSingle(120.0 + 236.0 * r));
    pen.alpha(0.45f);
    const float b = toSingle(122.0 + 236.0 * r);
    bracket(pen, b, b - 12);
}

}  // namespace velmora
