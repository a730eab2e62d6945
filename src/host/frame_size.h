// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "host/screen_views.h"

namespace velmora {

// The largest frame a recording renders, however its size is given: a side the software
// rasteriser's buffers take, and pixels in all that keep the frame and its copies to about a
// gigabyte (8K UHD fits).
inline constexpr int kMaxFrameSide = 8192;
inline constexpr long long kMaxFramePixels = 8192LL * 4096;

// The frame that holds every monitor of a layout: from the origin to the farthest edges.
std::pair<long long, long long> layoutExtent(const std::vector<MonitorRect>& monitors);

// Empty when a frame of width x height can be rendered; else what is wrong, naming the flag
// that asked for it.
std::string frameSizeProblem(const std::string& flag, long long width, long long height);

}  // namespace velmora
