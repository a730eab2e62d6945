// SPDX-License-Identifier: MIT
#include "host/frame_size.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Two helpers are checked: frameSizeProblem returns an empty text for a size that can be rendered,
// else a message naming the flag and the size, and layoutExtent returns the width and height a
// layout needs, measured from the origin.
TEST(FrameSize, OneLimitForEveryWayOfSizingAFrame) {
    struct Case {
        const char* flag;
        long long width, height;
        const char* problem;  // empty: rendered
    };
    // 33554432 is 8192 * 4096, so that size just fits, while 8192x8192 keeps to the side limit but
    // has twice the pixels.
    const char* const kLimits = " frame; frames are at most 8192 pixels a side and 33554432 pixels in all";
    const Case cases[] = {
        {"--size", 1280, 720, ""},
        {"--size", 16, 8192, ""},
        {"--size", 7680, 4320, ""},  // 8K UHD
        {"--size", 8192, 4096, ""},
        {"--size", 8192, 8192, "--size makes a 8192x8192"},
        {"--monitors-layout", 16384, 16384, "--monitors-layout makes a 16384x16384"},
        {"--monitors-layout", 8193, 16, "--monitors-layout makes a 8193x16"},
        {"--monitors-layout", 16, 8193, "--monitors-layout makes a 16x8193"},
    };
    for (const Case& c : cases) {
        const std::string problem = frameSizeProblem(c.flag, c.width, c.height);
        EXPECT_EQ(problem, *c.problem ? c.problem + std::string(kLimits) : "") << c.width << "x" << c.height;
    }
}

TEST(FrameSize, ALayoutsFrameReachesItsFarthestEdges) {
    EXPECT_EQ(layoutExtent({}), (std::pair<long long, long long>{0, 0}));
    // Width is 1920 + 1280 = 3200; height is the larger of 1080 and 200 + 1024 = 1224.
    EXPECT_EQ(layoutExtent({{0, 0, 1920, 1080}, {1920, 200, 1280, 1024}}), (std::pair<long long, long long>{3200, 1224}));
    EXPECT_EQ(layoutExtent({{8192, 8192, 8192, 8192}}), (std::pair<long long, long long>{16384, 16384}));
}

}  // namespace
}  // namespace velmora
