// SPDX-License-Identifier: MIT
#include "host/frame_size.h"

#include <algorithm>

namespace velmora {

// Measures the frame a monitor layout needs and words the error for a frame over the limits.
std::pair<long long, long long> layoutExtent(const std::vector<MonitorRect>& monitors) {
    long long w = 0, h = 0;
    for (const MonitorRect& m : monitors) {
        // Widened before adding, so an x near the int limit plus the width cannot overflow.
        w = std::max(w, static_cast<long long>(m.x) + m.width);
        h = std::max(h, static_cast<long long>(m.y) + m.height);
    }
    return {w, h};
}

std::string frameSizeProblem(const std::string& flag, long long width, long long height) {
    // Sides are tested first, so huge positive ones never reach the multiplication; 8192x4096 just
    // passes, 8192x8192 fails on pixels.
    if (width <= kMaxFrameSide && height <= kMaxFrameSide && width * height <= kMaxFramePixels) return {};
    return flag + " makes a " + std::to_string(width) + "x" + std::to_string(height) + " frame; frames are at most " +
           std::to_string(kMaxFrameSide) + " pixels a side and " + std::to_string(kMaxFramePixels) + " pixels in all";
}

}  // namespace velmora
