// SPDX-License-Identifier: MIT
#include "show/progress_overlay.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/numerics.h"
#include "show/show_fixture.h"

namespace velmora {
namespace {

using Kind = CanvasCommand::Kind;
using test::makeShowForm;

// Colour channels are written as byte values over 255, matching the 0 to 1 range of the commands.
constexpr float kGreen[3] = {170.0f / 255, 1.0f, 0.0f};
constexpr float kSilver[3] = {192.0f / 255, 192.0f / 255, 192.0f / 255};

// For an ellipse, x1 and y1 hold its size of 10, 10 and not a second corner. rgb only points at a
// colour, so it must refer to something that outlives the list, such as the constants above.
struct Expected {
    Kind kind;
    float x0, y0, x1, y1;
    const float* rgb;
    float alpha, width;
};

// Commands are compared by position, so drawing order is checked as well. The size assertion comes
// first because the loop would otherwise read past a shorter list.
void expectCommands(const std::vector<CanvasCommand>& got, const std::vector<Expected>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const CanvasCommand& g = got[i];
        const Expected& w = want[i];
        SCOPED_TRACE(testing::Message() << "command " << i);
        EXPECT_EQ(g.kind, w.kind);
        EXPECT_FLOAT_EQ(g.x0, w.x0);
        EXPECT_FLOAT_EQ(g.y0, w.y0);
        EXPECT_FLOAT_EQ(g.x1, w.x1);
        EXPECT_FLOAT_EQ(g.y1, w.y1);
        EXPECT_FLOAT_EQ(g.color.r, w.rgb[0]);
        EXPECT_FLOAT_EQ(g.color.g, w.rgb[1]);
        EXPECT_FLOAT_EQ(g.color.b, w.rgb[2]);
        EXPECT_FLOAT_EQ(g.color.a, w.alpha);
        EXPECT_FLOAT_EQ(g.width, w.width);
    }
}

// The leader starts at +7, -7, about 10 px from the anchor along the diagonal and so at the ring's
// edge. The frame is 68 px square and centred on the leader's end: for y = 500 it runs from 434 to
// 366, around 400.
std::vector<Expected> callout(float x, float y) {
    return {
        {Kind::Ellipse, x, y, 10, 10, kGreen, 0.4f, 3},
        {Kind::Ellipse, x, y, 10, 10, kGreen, 0.6f, 2},
        {Kind::Line, x + 7, y - 7, x + 100, y - 100, kGreen, 0.6f, 2},
        {Kind::Line, x + 100, y - 100, x + 120, y - 100, kGreen, 0.45f, 2},
        {Kind::Rect, x + 120, y - 66, x + 188, y - 134, kGreen, 0.45f, 2},
    };
}

// Draws a horizontal line with a tick at each end. The sign of tick - y turns the bracket: the
// upper one points down (98 to 110), the lower one up.
void addBracket(std::vector<Expected>& v, float y, float tick) {
    v.push_back({Kind::Line, 28, y, 288, y, kSilver, 0.45f, 2});
    v.push_back({Kind::Line, 28, y, 28, tick, kSilver, 0.45f, 2});
    v.push_back({Kind::Line, 288, y, 288, tick, kSilver, 0.45f, 2});
}

// S is the time spent at the site, T the full stay, both in seconds.
struct PanelCase {
    int phase;
    double S;
    int T;
    std::optional<float> fillBottom;  // no fill when the panel is complete
    float bracket;
};

// The fill ends at 120 + 236 * f, so a full panel ends at 356, and the lower bracket sits 2 px
// below. In phase 3, f is S - 1: at 1.75 that is 120 + 177 = 297. In phase 4, f is T - S during
// the last second: at 9.75 of 10 it is 0.25, giving 179. Before that last second the panel is
// complete and has no fill.
TEST(ProgressOverlay, CalloutAndPanelByPhaseAndSiteTime) {
    const PanelCase cases[] = {
        {3, 1.0, 10, 120.0f, 122.0f},
        {3, 1.5, 10, 238.0f, 240.0f},
        {3, 1.75, 10, 297.0f, 299.0f},
        {3, 1.999, 10, toSingle(120 + 236 * 0.999), toSingle(122 + 236 * 0.999)},
        {4, 2.0, 10, std::nullopt, 358.0f},
        {4, 9.0, 10, std::nullopt, 358.0f},
        {4, 9.5, 10, 238.0f, 240.0f},
        {4, 9.75, 10, 179.0f, 181.0f},
        {4, 10.0, 10, 120.0f, 122.0f},
        {4, 19.25, 20, 297.0f, 299.0f},
        {4, 18.5, 20, std::nullopt, 358.0f},
    };
    for (const PanelCase& c : cases) {
        auto form = makeShowForm();
        ShowState& st = form->state;
        st.ShowPhase = static_cast<std::uint8_t>(c.phase);
        st.SiteTime = c.S;
        st.ShowSeconds = c.T;
        st.CalloutX = 640;
        st.CalloutY = 500;
        GLStageViewer1PostRender(*form);

        // The order is five callout commands, three for the upper bracket, the fill if there is
        // one, and three for the lower bracket.
        std::vector<Expected> want = callout(640, 500);
        addBracket(want, 98, 110);
        if (c.fillBottom) want.push_back({Kind::FillRect, 30, 100, 286, *c.fillBottom, kSilver, 0.3f, 2});
        addBracket(want, c.bracket, c.bracket - 12);
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << " S " << c.S);
        expectCommands(form->scene.overlay, want);
    }
}

TEST(ProgressOverlay, FirstSecondDrawsTheCalloutOnlyEvenOffTheWindow) {
    // Anchors outside the window must reach the commands unchanged, with no clamping to the view.
    const std::pair<int, int> anchors[] = {{640, 500}, {-30, 20}, {1270, 900}};
    for (auto [x, y] : anchors) {
        auto form = makeShowForm();
        form->state.ShowPhase = PhaseArrived;
        form->state.SiteTime = 0.4;
        form->state.CalloutX = x;
        form->state.CalloutY = y;
        GLStageViewer1PostRender(*form);
        expectCommands(form->scene.overlay, callout(static_cast<float>(x), static_cast<float>(y)));
    }
}

TEST(ProgressOverlay, NothingWhileOrbitingOrInThePreview) {
    struct Case {
        bool preview;
        int phase;
    };
    const Case cases[] = {{false, 0}, {false, 1}, {true, 2}, {true, 3}, {true, 4}, {false, 5}};
    for (const Case& c : cases) {
        auto form = makeShowForm();
        // The leftover command shows that the overlay is cleared even when nothing new is drawn.
        form->scene.overlay.push_back({Kind::Line, 0, 0, 1, 1, {}, 1});  // last frame's drawing
        form->state.PreviewMode = c.preview;
        form->state.ShowPhase = static_cast<std::uint8_t>(c.phase);
        // At 1.5 s an active phase would draw both callout and panel, so an empty overlay is due
        // to the phase or the preview.
        form->state.SiteTime = 1.5;
        GLStageViewer1PostRender(*form);
        EXPECT_TRUE(form->scene.overlay.empty()) << "preview " << c.preview << " phase " << c.phase;
    }
}

TEST(ProgressOverlay, OddSiteTimesKeepThePanelInsideItsFrame) {
    auto form = makeShowForm();
    ShowState& st = form->state;
    st.ShowPhase = PhasePresenting;
    st.ShowSeconds = 10;
    // Unclamped, f would be 10 - 10.5 = -0.5 and the fill would end at 2, above its own top edge.
    // It is held at 120.
    st.SiteTime = 10.5;  // past the end: the cycle would already have advanced
    GLStageViewer1PostRender(*form);
    ASSERT_EQ(form->scene.overlay.size(), 12u);
    // Index 8 is the fill, after five callout and three bracket commands.
    EXPECT_FLOAT_EQ(form->scene.overlay[8].y1, 120.0f);
    st.ShowPhase = PhaseUnrolling;
    // Here f would be 6 and the fill would end at 1536; it is held at the full 356.
    st.SiteTime = 7.0;
    GLStageViewer1PostRender(*form);
    EXPECT_FLOAT_EQ(form->scene.overlay[8].y1, 356.0f);
}

TEST(ProgressOverlay, ReusesItsBufferFromFrameToFrame) {
    auto form = makeShowForm();
    ShowState& st = form->state;
    st.ShowPhase = PhaseUnrolling;
    st.SiteTime = 1.2;
    st.ShowSeconds = 10;
    // This frame draws all twelve commands, so the buffer is already big enough for the frames
    // that follow.
    GLStageViewer1PostRender(*form);
    const CanvasCommand* data = form->scene.overlay.data();
    for (int i = 0; i < 600; ++i) {
        // The phases cycle from 1 to 4, so every fourth frame empties the overlay. Clearing has to
        // keep the storage, or the next drawing could land at another address.
        st.ShowPhase = static_cast<std::uint8_t>(1 + i % 4);
        st.SiteTime = i / 60.0;
        GLStageViewer1PostRender(*form);
        if (!form->scene.overlay.empty()) {
            ASSERT_EQ(form->scene.overlay.data(), data) << "frame " << i;
        }
    }
}

}  // namespace
}  // namespace velmora
