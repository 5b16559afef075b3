// A frame cut into rectangles of one colour each, for a window that can
// fill rectangles itself (the X server): the logo's first frame, a blue
// screen with a yellow frame, is 11 rectangles instead of a 5 MB window
// image. Sending the image is what made that first frame slow: the first
// touch of 5 MB of fresh memory, the X server's first read of the image
// (and the program's first write of it), took 15-20 ms on a virtual
// machine. With the rectangles the first frame came 3.5 ms (median) after
// the window was shown, where it took 16-25 ms.
//
// Plain C++ (no SDL), so that the tests can check the cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pobo::sdl {

struct SolidArea {
    int x = 0;  // in window pixels
    int y = 0;
    int width = 0;
    int height = 0;
    std::uint8_t colour = 0;  // the frame's colour number
};

// Where the frame lands in the window: each frame pixel becomes a
// factor x factor square, the frame's top left at (x, y).
struct FramePlacement {
    int x = 0;
    int y = 0;
    int factor = 1;
};

// Cuts the frame (colour numbers, width 640, `height` rows) into
// rectangles of one colour that together cover exactly its place in the
// window: each row's runs of one colour, a run continued from the row
// above (same columns, same colour) growing that row's rectangle. False,
// with `areas` unspecified, when it takes more than max_areas: a picture
// then goes as an image.
bool cut_into_solid_areas(const std::uint8_t* frame, int height, const FramePlacement& placement,
                          std::size_t max_areas, std::vector<SolidArea>& areas);

}  // namespace pobo::sdl
