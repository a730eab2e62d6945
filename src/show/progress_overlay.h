// SPDX-License-Identifier: MIT
#pragma once
#include <vector>

#include "show/show_state.h"

namespace velmora {

// Fills the overlay's canvas commands for the current show state (cleared first); nothing in
// the preview pane or while orbiting.
void GLStageViewer1PostRender(MainForm& form);

}  // namespace velmora
