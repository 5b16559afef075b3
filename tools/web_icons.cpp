// pobo-web-icons: draws the web page's icons with the toy's own graphics
// (a key cap with the toy's first letter on the page's blue) and writes them
// as indexed PNGs, for the home screens of phones and tablets:
//
//   pobo-web-icons OUTDIR
//
// writes OUTDIR/icon-192.png, icon-512.png, icon-maskable-512.png (its key
// inside the middle circle every mask keeps) and apple-touch-icon.png (180).
// The web build runs it (src/hosts/web/CMakeLists.txt); nothing drawn by
// hand is kept in the sources.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hosts/headless/replay.h"
#include "platform/graphics.h"
#include "platform/machine.h"

namespace {

using pobo::bar;
using pobo::outtextxy;
using pobo::Screen;
using pobo::setcolor;
using pobo::setfillstyle;
using pobo::settextjustify;
using pobo::settextstyle;

// Colour numbers of the standard palette.
constexpr std::int16_t kBlue = 1;  // the page's theme colour, #0000aa
constexpr std::int16_t kLightGrey = 7;
constexpr std::int16_t kDarkGrey = 8;
constexpr std::int16_t kLightRed = 12;
constexpr std::int16_t kYellow = 14;
constexpr std::int16_t kWhite = 15;
constexpr std::int16_t kSolidFill = 1;
constexpr std::int16_t kCentre = 1;  // settextjustify: centred both ways

// The biggest icon drawn at once: the framebuffer is 480 rows high, so a
// 512 icon is drawn at 256 and doubled (whole pixels stay whole).
constexpr int kLargestDrawn = 256;

struct Icon {
    const char* file;
    int size_px;
    // The key cap's side as a share of the icon's: a maskable icon keeps
    // its key inside the middle circle of 80 % that every mask leaves
    // (a square of side 0.8 / sqrt(2) = 0.566 at most).
    double key_share;
};

const std::array<Icon, 4> kIcons = {{
    {"icon-192.png", 192, 0.78},
    {"icon-512.png", 512, 0.78},
    {"icon-maskable-512.png", 512, 0.55},
    {"apple-touch-icon.png", 180, 0.78},
}};

// The icon at (0, 0), size_px square, on the current machine's screen.
void draw_icon(int size_px, double key_share) {
    const auto at = [](double v) { return static_cast<std::int16_t>(v); };
    setfillstyle(kSolidFill, kBlue);
    bar(0, 0, at(size_px - 1), at(size_px - 1));
    const double key = size_px * key_share;
    const double left = (size_px - key) / 2;
    const double top = left - key * 0.04;
    const double depth = key * 0.08;  // the key cap's lower edge, as on a real key
    setfillstyle(kSolidFill, kDarkGrey);
    bar(at(left), at(top + depth), at(left + key - 1), at(top + key - 1 + depth));
    setfillstyle(kSolidFill, kLightGrey);
    bar(at(left), at(top), at(left + key - 1), at(top + key - 1));
    setfillstyle(kSolidFill, kWhite);
    const double rim = key * 0.06;
    bar(at(left + rim), at(top + rim), at(left + key - 1 - rim), at(top + key - 1 - rim * 2));
    // The letter: the 8x8 font at the largest whole size that fills about
    // 60 % of the key cap.
    const auto letter_size = static_cast<std::int16_t>(std::max(1.0, key * 0.6 / 8));
    settextstyle(0, 0, letter_size);
    settextjustify(kCentre, kCentre);
    const double middle_x = left + key / 2;
    const double middle_y = top + (key - rim) / 2;
    const double shadow = std::max(1.0, static_cast<double>(letter_size) / 2);
    setcolor(kYellow);
    outtextxy(at(middle_x + shadow), at(middle_y + shadow), "P");
    setcolor(kLightRed);
    outtextxy(at(middle_x), at(middle_y), "P");
}

// The top-left drawn x drawn square of the screen, each pixel repeated
// `times` times both ways.
std::vector<std::uint8_t> cut_square(const Screen& screen, int drawn, int times) {
    const int size = drawn * times;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            out[static_cast<std::size_t>(y) * size + x] = screen.at(x / times, y / times);
        }
    }
    return out;
}

bool write_icon(const std::string& folder, const Icon& icon) {
    pobo::Machine machine;
    pobo::MachineScope scope(machine);
    std::int16_t driver = 0;
    std::int16_t mode = 0;
    pobo::initgraph(&driver, &mode, "");
    const int times = icon.size_px > kLargestDrawn ? 2 : 1;
    const int drawn = icon.size_px / times;
    draw_icon(drawn, icon.key_share);
    std::array<std::uint32_t, 16> rgb{};
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = machine.screen.rgb(static_cast<std::uint8_t>(i));
    const std::vector<std::uint8_t> pixels = cut_square(machine.screen, drawn, times);
    const std::string path = folder + "/" + icon.file;
    std::string error;
    if (!pobo::write_indexed_png(path, icon.size_px, icon.size_px, pixels.data(), rgb, error)) {
        std::fprintf(stderr, "pobo-web-icons: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pobo-web-icons OUTDIR\n");
        return 2;
    }
    for (const Icon& icon : kIcons) {
        if (!write_icon(argv[1], icon)) return 1;
    }
    return 0;
}
