// SPDX-License-Identifier: MIT
#pragma once
#include <vector>

#include "show/show_state.h"

namespace velmora {

// Shows the one show state in a view of another size than the one the step laid it out for:
// the screen-anchored HUD is laid out again by the resize rules for the view's size, and what
// follows a projected point (meridian labels, the callout with its icon and caption) moves to
// where that point falls in the view, whose horizontal angle of view is the same; the overlay is
// drawn again from the moved callout. restore puts
// everything back, so the next step sees the state it left. Sizes are HUD pixels.
class ViewFit {
public:
    // Fits the form to a width x height view; the step laid it out for stepWidth x stepHeight.
    void apply(MainForm& form, int stepWidth, int stepHeight, int width, int height);
    // Undoes apply; nothing when apply was not called since.
    void restore(MainForm& form);

private:
    struct Saved {
        Vec2 position;
        double width = 0, height = 0;  // sprites only
        bool visible = false;
    };
    bool applied_ = false;
    int width_ = 0, height_ = 0;
    double focalLength_ = 0;
    std::int32_t calloutX_ = 0, calloutY_ = 0;
    std::vector<Saved> texts_, sprites_;  // keep their capacity: fitting allocates once
    std::vector<CanvasCommand> overlay_;
};

}  // namespace velmora
