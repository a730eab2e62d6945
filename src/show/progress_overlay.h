// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <vector>

#include "show/show_state.h"

namespace velmora {

// Fills the overlay's canvas commands for the current show state (cleared first); nothing in
// the preview pane or while orbiting.
void GLStageViewer1PostRender(MainForm& form);

// The same commands into out for a view whose callout anchor lies at (calloutX, calloutY), with
// the panel shrunk by panelScale about its top-left corner and the icon's frame moved by
// iconOffset (where the view's layout had to make room; the leader follows the frame).
void drawProgressOverlay(std::vector<CanvasCommand>& out, const ShowState& state, std::int32_t calloutX,
                         std::int32_t calloutY, double panelScale = 1, Vec2 iconOffset = {0, 0});

}  // namespace velmora
