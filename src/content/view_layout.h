// SPDX-License-Identifier: MIT
#pragma once
#include "show/show_state.h"

namespace velmora {

// Lays the show out for a view of another size than the one the step laid it out for, into out
// (the form is left as it is): the screen-anchored HUD by the resize rules for the view's size,
// and what follows a projected point (meridian labels, the callout with its icon and caption)
// where that point falls in the view, whose horizontal angle of view is the same; the overlay
// follows the moved callout. Sizes are HUD pixels. Reuses out's storage, so laying out the same
// view every frame allocates nothing.
// Returns where the callout's anchor falls in the view.
struct CalloutPoint {
    std::int32_t x = 0, y = 0;
};
CalloutPoint layoutView(const MainForm& form, int stepWidth, int stepHeight, int width, int height, ViewScene& out);

}  // namespace velmora
