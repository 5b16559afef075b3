// pobo-gallery: runs the toy headless for every key of the key map and
// writes one PNG per key (the picture at its fullest moment: the last
// frame before the greeting returns) and a contact
// sheet of them all.
//
//   pobo-gallery OUTDIR
#include <png.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "hosts/headless/replay.h"
#include "platform/font.h"

namespace {

struct Entry {
    std::string label;  // shown on the contact sheet
    std::string file;   // OUTDIR/<file>.png
    std::string key;    // script key name
    std::string first;  // keys the picture asks for first (spelling boxes)
};

const std::vector<Entry> kEntries = {
    {"A ant", "a", "a", ""},          {"B rings", "b", "b", ""},
    {"C chase", "c", "c", ""},        {"D draw", "d", "d", ""},
    {"E ellipses", "e", "e", ""},     {"F stars", "f", "f", "A B C x"},
    {"G car", "g", "g", "B R M x"},   {"H helicopter", "h", "h", ""},
    {"I ball", "i", "i", ""},         {"J bicycle", "j", "j", "B I K x"},
    {"K bursts", "k", "k", ""},       {"L discs", "l", "l", ""},
    {"M spirals", "m", "m", ""},      {"N spirals", "n", "n", ""},
    {"O stars", "o", "o", ""},        {"P piano", "p", "p", ""},
    {"Q tones", "q", "q", ""},        {"R rocket", "r", "r", ""},
    {"S stars", "s", "s", ""},        {"T telephone", "t", "t", ""},
    {"U ball", "u", "u", "B A L x"},  {"V name", "v", "v", "A N A N A N A N A N A N A N A N"},
    {"W write", "w", "w", ""},        {"X ship", "x", "x", "1 2 3 x"},
    {"Y figure", "y", "y", ""},       {"Z melody", "z", "z", ""},
    {"0 scatter", "digit0", "0", ""}, {"1 polygons", "digit1", "1", ""},
    {"2-9 tunes", "digit2", "2", ""}, {"/ locomotive", "slash", "/", ""},
    {"# codes", "hash", "Hash", ""},  {"Enter sky", "enter", "Enter", ""},
};

// Keys fed after the first ones, one a second (slower than any chirp, so
// no key is lost to a flush): they move the
// key-stepped pictures on and steer the games.
const char* kSteps = "Right Down Left Up a b c 1 2 3 Right Down n m o";

constexpr int kTileW = 160;
constexpr int kTileH = 120;
constexpr int kLabelH = 14;
constexpr int kColumns = 8;

// The greeting box: solid colour 1 inside, its frame in 63 or 62 (15, 14).
bool greeting_shown(const pobo::Screen& s) {
    return s.at(5, 40) == 1 && s.at(200, 40) == 1 && (s.at(1, 40) == 15 || s.at(1, 40) == 14);
}

bool write_rgb_png(const std::string& path, const std::vector<std::uint8_t>& rgb, int w, int h) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<std::size_t>(y) * w * 3));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

void draw_label(std::vector<std::uint8_t>& rgb, int sheet_w, int x0, int y0, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const pobo::Glyph& g = pobo::kFont8x8[static_cast<unsigned char>(text[i])];
        for (int gy = 0; gy < 8; ++gy) {
            for (int gx = 0; gx < 8; ++gx) {
                if ((g[gy] & (0x80 >> gx)) == 0) continue;
                const std::size_t at = (static_cast<std::size_t>(y0 + gy) * sheet_w + x0 + static_cast<int>(i) * 8 + gx) * 3;
                rgb[at] = rgb[at + 1] = rgb[at + 2] = 0xEE;
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pobo-gallery OUTDIR\n");
        return 2;
    }
    const std::string out = argv[1];
    const int rows = static_cast<int>((kEntries.size() + kColumns - 1) / kColumns);
    const int sheet_w = kColumns * (kTileW + 4) + 4;
    const int sheet_h = rows * (kTileH + kLabelH + 4) + 4;
    std::vector<std::uint8_t> sheet(static_cast<std::size_t>(sheet_w) * sheet_h * 3, 0x20);

    for (std::size_t n = 0; n < kEntries.size(); ++n) {
        const Entry& e = kEntries[n];
        std::string script = "idle\nkey " + e.key + "\n";
        std::string steps = e.first.empty() ? kSteps : e.first + " " + kSteps;
        std::size_t pos = 0;
        while (pos < steps.size()) {
            const std::size_t end = std::min(steps.find(' ', pos), steps.size());
            script += "wait 1000\nkey " + steps.substr(pos, end - pos) + "\n";
            pos = end + 1;
        }
        pobo::ReplayOptions options;
        options.config = pobo::ProgramConfig{"ANNA", ""};
        options.start_time_s = static_cast<std::int32_t>(7 * n);  // a different set of colours each
        // The first turn starts after the logo and the information screen.
        for (std::int64_t ms = 2500; ms < 24000; ms += 100) options.snapshot_ms.push_back(ms);
        options.until_ms = 24000;
        const pobo::ReplayResult r = pobo::run_replay(pobo::parse_script(script), options);
        // The picture at its fullest: the last frame before the greeting
        // comes back (most pictures build up, one part per key).
        const pobo::Screen* best = nullptr;
        for (const pobo::Snapshot& s : r.snapshots) {
            if (s.screen->mode != pobo::ScreenMode::kGraphics) continue;
            if (greeting_shown(*s.screen)) break;
            best = s.screen.get();
        }
        if (best == nullptr) best = r.final_screen.get();
        const std::string path = out + "/" + e.file + ".png";
        if (!pobo::write_indexed_png(path, *best)) {
            std::fprintf(stderr, "pobo-gallery: cannot write %s\n", path.c_str());
            return 1;
        }
        // The tile: each 4x4 block of the screen averaged.
        const int tx = 4 + static_cast<int>(n % kColumns) * (kTileW + 4);
        const int ty = 4 + static_cast<int>(n / kColumns) * (kTileH + kLabelH + 4);
        for (int y = 0; y < kTileH; ++y) {
            for (int x = 0; x < kTileW; ++x) {
                unsigned sum[3] = {0, 0, 0};
                for (int dy = 0; dy < 4; ++dy) {
                    for (int dx = 0; dx < 4; ++dx) {
                        const std::uint32_t rgb = best->rgb(best->at(x * 4 + dx, y * 4 + dy));
                        sum[0] += (rgb >> 16) & 0xFF;
                        sum[1] += (rgb >> 8) & 0xFF;
                        sum[2] += rgb & 0xFF;
                    }
                }
                const std::size_t at = (static_cast<std::size_t>(ty + y) * sheet_w + tx + x) * 3;
                for (int c = 0; c < 3; ++c) sheet[at + c] = static_cast<std::uint8_t>(sum[c] / 16);
            }
        }
        draw_label(sheet, sheet_w, tx, ty + kTileH + 3, e.label);
        std::printf("%-14s %s\n", e.label.c_str(), path.c_str());
    }
    const std::string sheet_path = out + "/contact-sheet.png";
    if (!write_rgb_png(sheet_path, sheet, sheet_w, sheet_h)) return 1;
    std::printf("contact sheet: %s\n", sheet_path.c_str());
    return 0;
}
