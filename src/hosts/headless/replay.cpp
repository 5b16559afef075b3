/*
 * Plays a key script through the whole program on a virtual clock and turns the outcome into a
 * result, log text, PNG pictures or UTF-8 text. run_replay owns the machine and its host for one
 * run and copies what they hold into a ReplayResult, which outlives them; the methods of that
 * result only read the copy. The picture functions share one libpng writer, wrapped in
 * write_output_file so that it deals with the stream alone and not with temporary names or
 * closing.
 */
#include "hosts/headless/replay.h"

#include <png.h>

#include <cstdio>
#include <sstream>

#include "hosts/headless/output_file.h"
#include "platform/font.h"
#include "platform/machine.h"
#include "shell/names.h"

namespace pobo {

namespace {
constexpr std::int64_t kNsPerMs = 1'000'000;

// Three decimals, cut off and not rounded: 1234567890 ns gives 1234.567.
std::string format_ms(std::int64_t ns) {
    char text[32] = {};
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(ns / kNsPerMs),
                  static_cast<long long>((ns % kNsPerMs) / 1000));
    return text;
}
}  // namespace

ReplayResult run_replay(const Script& script, const ReplayOptions& options) {
    Machine machine;
    machine.start_time_s = options.start_time_s;
    std::vector<std::int64_t> snapshot_ns;
    for (const std::int64_t ms : options.snapshot_ms) snapshot_ns.push_back(virtual_ms_to_ns(ms));
    std::optional<std::int64_t> until_ns;
    // Without a limit until_ns stays empty; a 0 in its place would mean a limit at the very start.
    if (options.until_ms) until_ns = virtual_ms_to_ns(*options.until_ms);
    HeadlessHost host(machine, script, until_ns, snapshot_ns);
    // Set whether or not until_ms was given, so a script that never lets the program finish still
    // has an end.
    host.set_latest_ns(virtual_ms_to_ns(kMaxVirtualMs));
    machine.attach(&host);

    ReplayResult result;
    try {
        // There are two ways out. Either the program returns, and its status and the machine's
        // clock are taken, or the host throws RunEnded, which carries its own reason and time;
        // exit_status then keeps its default 0 and means nothing.
        result.exit_status = run_program(machine, options.config);
        result.how = RunEnd::kExit;
        result.end_ns = machine.clock_ns();
    } catch (const RunEnded& ended) {
        result.how = ended.how;
        result.end_ns = ended.at_ns;
    }
    // The machine is a local, so the result needs its own copy of the screen.
    result.final_screen = std::make_shared<Screen>(machine.screen);
    result.tones = host.tones();
    result.speaker_events = host.speaker_events();
    result.snapshots = host.snapshots();
    result.key_waits = machine.key_waits;
    result.key_waits_sounding = machine.key_waits_sounding;
    return result;
}

const Screen& ReplayResult::screen_at(std::int64_t ms) const {
    for (const Snapshot& s : snapshots) {
        // The same conversion as in run_replay, so a time outside the range still finds its
        // snapshot: -5 was held to 0 there and is held to 0 here.
        if (s.at_ns == virtual_ms_to_ns(ms)) return *s.screen;
    }
    return *final_screen;
}

std::string ReplayResult::end_line() const {
    const std::string at = " at " + format_ms(end_ns) + " ms";
    switch (how) {
        case RunEnd::kExit:
            return "ended: exit status " + std::to_string(exit_status) + at;
        case RunEnd::kWaitingForKey:
            return "ended: waiting for a key" + at;
        case RunEnd::kTimeLimit:
            break;
    }
    return "ended: time limit" + at;
}

std::string ReplayResult::tone_log() const {
    std::string log;
    // Changes to 0 Hz get a line too, since they mark where a tone stops. A change to 440 Hz at
    // 1500000 ns gives 1.500,440.
    for (const ToneChange& t : tones)
        log += format_ms(t.at_ns) + "," + std::to_string(t.freq_hz) + "\n";
    return log;
}

namespace {

// libpng reports a failure here instead of printing it: the caller says
// what could not be written.
[[noreturn]] void png_failed(png_structp png, png_const_charp /*message*/) {
    // libpng requires that its error handler does not return. The 1 becomes the result of setjmp
    // in write_png_stream and leads to the cleanup there.
    png_longjmp(png, 1);
}
void png_warned(png_structp /*png*/, png_const_charp /*message*/) {}

// An indexed PNG of width x height colour numbers, each shown as rgb[number].
bool write_png_stream(std::FILE* file, int width, int height, const std::uint8_t* pixels,
                      const std::array<std::uint32_t, 16>& rgb) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // The null checks come first so that setjmp never runs on a null png. A later libpng error
    // lands here again; png and info are not changed after setjmp, so their values still hold.
    // Keep objects with destructors out of the code below, as the jump would skip them.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (std::size_t i = 0; i < 16; ++i) {
        // Colours are 0xRRGGBB and each cast keeps the low byte: 0xAA5500 becomes 170, 85, 0.
        palette[i] = {static_cast<png_byte>(rgb[i] >> 16), static_cast<png_byte>(rgb[i] >> 8),
                      static_cast<png_byte>(rgb[i])};
    }
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // Rows lie one after another, one byte per pixel: at width 320, row 2 starts at byte 640.
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<std::size_t>(y) * width));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_png_stream(std::FILE* file, const Screen& screen) {
    const bool text = screen.mode == ScreenMode::kText;
    const int width = text ? kTextPixelWidth : kScreenWidth;
    const int height = text ? kTextPixelHeight : kScreenHeight;
    // Kept here so that the function libpng jumps in holds no vector.
    std::vector<std::uint8_t> text_pixels;
    if (text) {
        text_pixels.resize(static_cast<std::size_t>(width) * height);
        render_text_screen(screen.text, text_pixels.data());
    }
    // Text mode shows the standard colours; graphics the live palette.
    std::array<std::uint32_t, 16> rgb{};
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = text ? kStandardRgb[i] : screen.rgb(static_cast<std::uint8_t>(i));
    }
    return write_png_stream(file, width, height, text ? text_pixels.data() : screen.pixels.data(),
                            rgb);
}

}  // namespace

bool write_indexed_png(const std::string& path, const Screen& screen, std::string& error) {
    return write_output_file(
        path, [&screen](std::FILE* file) { return write_png_stream(file, screen); }, error);
}

bool write_indexed_png(const std::string& path, int width, int height, const std::uint8_t* pixels,
                       const std::array<std::uint32_t, 16>& rgb, std::string& error) {
    return write_output_file(
        path, [&](std::FILE* file) { return write_png_stream(file, width, height, pixels, rgb); },
        error);
}

bool write_indexed_png(const std::string& path, const Screen& screen) {
    std::string error;
    return write_indexed_png(path, screen, error);
}

std::string text_screen_utf8(const TextScreen& text) {
    std::string out;
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column) {
            const char32_t cp =
                cp437_unicode(text.cells[static_cast<std::size_t>(row) * kTextColumns + column]);
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                // Three bytes are enough, as code page 437 has no character above U+FFFF: U+2588
                // becomes E2 96 88.
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
        out += '\n';
    }
    return out;
}

bool parse_forenames(const std::string& text, ProgramConfig& config, std::string& error) {
    Forenames names;
    if (!split_forenames(text, names, error)) {
        error = "--forenames: " + error;
        return false;
    }
    // Reached only after a successful split, so a bad text leaves config as it was.
    config.forename_1 = names.first;
    config.forename_2 = names.second;
    return true;
}

}  // namespace pobo
