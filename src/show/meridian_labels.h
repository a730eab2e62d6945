// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

#include "show/show_state.h"

namespace velmora {

// Marks the sites within 30 degrees of meridian m and hands out labels to those entering.
void LayoutMeridianLabels(MainForm& form, std::int32_t m, double newTime);

// Selection sort of LabelOrder by key (label y + PendingY); equal keys keep their order.
void SortLabelOrder(MainForm& form);

// Per-frame tracking, spacing and fading of the seven labels.
void UpdateMeridianLabels(MainForm& form, double newTime);

}  // namespace velmora
