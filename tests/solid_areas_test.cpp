// The desktop window's filled frames: a frame cut into rectangles of one
// colour each, which the X server fills in place of a window image.
#include "hosts/sdl/solid_areas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"

namespace pobo::test {
namespace {

using sdl::cut_into_solid_areas;
using sdl::FramePlacement;
using sdl::SolidArea;

constexpr std::uint8_t kUncovered = 0xFF;

using Frame = std::vector<std::uint8_t>;

// The window as the areas paint it; every pixel painted at most once.
std::vector<std::uint8_t> paint(const std::vector<SolidArea>& areas, int width, int height) {
    std::vector<std::uint8_t> window(static_cast<std::size_t>(width) * height, kUncovered);
    for (const SolidArea& area : areas) {
        for (int y = area.y; y < area.y + area.height; ++y) {
            for (int x = area.x; x < area.x + area.width; ++x) {
                std::uint8_t& pixel = window.at(static_cast<std::size_t>(y) * width + x);
                EXPECT_EQ(pixel, kUncovered) << "painted twice at " << x << "," << y;
                pixel = area.colour;
            }
        }
    }
    return window;
}

// The window as the image path draws it: each frame pixel a factor x
// factor square at the placement, nothing around it.
std::vector<std::uint8_t> scaled(const Frame& frame, int rows, const FramePlacement& at, int width,
                                 int height) {
    std::vector<std::uint8_t> window(static_cast<std::size_t>(width) * height, kUncovered);
    for (int y = 0; y < rows * at.factor; ++y) {
        for (int x = 0; x < kScreenWidth * at.factor; ++x) {
            window[static_cast<std::size_t>(at.y + y) * width + at.x + x] =
                frame[static_cast<std::size_t>(y / at.factor) * kScreenWidth + x / at.factor];
        }
    }
    return window;
}

Frame logo_at(std::int64_t ms) {
    ReplayOptions options;
    options.snapshot_ms = {ms};
    const ReplayResult result = replay("idle\n", options);
    const Screen& screen = result.screen_at(ms);
    return Frame(screen.pixels.begin(), screen.pixels.end());
}

Frame uniform(std::uint8_t colour) {
    return Frame(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, colour);
}

// A one-pixel checkerboard: no run continues from the row above, so every
// pixel is an area of its own.
Frame checkerboard() {
    Frame frame = uniform(0);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<std::uint8_t>((i % kScreenWidth + i / kScreenWidth) % 2);
    }
    return frame;
}

TEST(SolidAreas, FilledFramesPaintExactlyTheScaledFrame) {
    struct Case {
        std::string name;
        Frame frame;
        int rows;
        FramePlacement placement;
        int window_width;
        int window_height;
        std::size_t max_areas;
        // The most areas the cut may take: the logo's first frame (a blue
        // screen, a yellow frame) must stay a handful of rectangles, or the
        // toy's first frame goes back to sending a whole image.
        std::size_t most_areas;
    };
    const Case cases[] = {
        {"the logo's first frame, full screen 1280x1024",
         logo_at(46),
         kScreenHeight,
         {0, 32, 2},
         1280,
         1024,
         1024,
         16},
        {"the logo with its letters, in a 640x480 window",
         logo_at(2000),
         kScreenHeight,
         {0, 0, 1},
         640,
         480,
         1024,
         1024},
        {"one colour, scale 3 off centre", uniform(9), kScreenHeight, {5, 7, 3}, 1930, 1450, 1, 1},
        {"the text screen's 400 rows", uniform(7), kTextPixelHeight, {0, 40, 1}, 640, 480, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SolidArea> areas;
        ASSERT_TRUE(cut_into_solid_areas(c.frame.data(), c.rows, c.placement, c.max_areas, areas));
        EXPECT_LE(areas.size(), c.most_areas);
        EXPECT_EQ(paint(areas, c.window_width, c.window_height),
                  scaled(c.frame, c.rows, c.placement, c.window_width, c.window_height));
    }
}

TEST(SolidAreas, AFrameOfTooManyAreasIsRefused) {
    struct Case {
        std::string name;
        Frame frame;
        std::size_t max_areas;
    };
    const Case cases[] = {
        {"two colours, the limit one",
         [] {
             Frame frame = uniform(1);
             frame[0] = 2;
             return frame;
         }(),
         1},
        {"a checkerboard, 640 areas a row", checkerboard(), 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SolidArea> areas;
        EXPECT_FALSE(
            cut_into_solid_areas(c.frame.data(), kScreenHeight, {0, 0, 1}, c.max_areas, areas));
    }
}

}  // namespace
}  // namespace pobo::test
