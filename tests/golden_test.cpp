// Golden runs: every case of the table tests/golden/cases.txt replays the
// whole toy from start-up, as pobo-replay does, and must give back exactly
// what was recorded beside the table: the tone log, the end line and the
// kept screens (colour numbers and palette).
//
// On a mismatch the actual files and a difference picture go to
// <build>/golden-actual/<case>/. With POBO_GOLDEN_RECORD=1 the cases that
// differ are recorded anew instead (scripts/rebaseline.sh does this).
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/replay.h"
#include "platform/machine.h"

namespace pobo::golden {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- the table

struct Keep {
    // Taken from digits by parse_number, so it runs from 0 to 999999999. It also names the kept
    // PNG through png_name.
    std::int64_t ms = 0;
    std::string shows;  // what the screen shows then, as the table says
};

// One case of the table. load_table fills it line by line: whatever follows a "case" line belongs
// to that case until the next one. A non-empty error makes the test fail before anything is
// replayed.
struct GoldenCase {
    std::string name;
    int table_line = 0;        // where the case starts in the table
    std::string options_text;  // as written, for messages
    ReplayOptions options;
    // Needed by the test: a replay that ends on the time limit is accepted only when the table
    // asked for a limit itself.
    bool until_given = false;
    std::vector<Keep> keeps;
    std::string script;             // pobo-replay script text
    // Grows together with script, one entry per line, so that line n of the script came from table
    // line script_lines[n - 1].
    std::vector<int> script_lines;  // table line of each script line
    std::string error;              // a fault of the table, reported by this case
};

// How gtest names a case in its messages.
void PrintTo(const GoldenCase& c, std::ostream* out) {
    *out << c.name;
}

fs::path golden_dir() {
    return fs::path(POBO_SOURCE_DIR) / "tests" / "golden";
}
fs::path table_path() {
    return golden_dir() / "cases.txt";
}

// The name serves both as the gtest parameter name, which allows only letters, digits and
// underscores, and as a folder name under the golden and actual directories, so nothing else may
// get through.
bool valid_case_name(const std::string& name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Takes plain decimal digits only: "1500" gives 1500, while "-5", "1.5" and an empty word are
// refused. On refusal number keeps its old value.
bool parse_number(const std::string& word, std::int64_t& number) {
    // At most nine digits, so the largest value is 999999999 and std::stoll cannot throw on
    // overflow.
    if (word.empty() || word.size() > 9 ||
        word.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    number = std::stoll(word);
    return true;
}

// "--time S --forenames A,B [--until MS]", as pobo-replay takes them.
void parse_options(const std::string& text, GoldenCase& c) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    bool time_given = false;
    bool names_given = false;
    // Words are taken in pairs, option then value. With five words the last round starts at i = 4
    // and finds no words[5], which is reported as an option without a value.
    for (std::size_t i = 0; i < words.size(); i += 2) {
        if (i + 1 >= words.size()) {
            c.error = "option " + words[i] + " has no value";
            return;
        }
        const std::string& value = words[i + 1];
        std::int64_t number = 0;
        // A known option with a bad value fails its own condition here and falls through to the
        // last branch, which is why that message covers both faults.
        if (words[i] == "--time" && parse_number(value, number) && number <= INT32_MAX) {
            c.options.start_time_s = static_cast<std::int32_t>(number);
            time_given = true;
        } else if (words[i] == "--until" && parse_number(value, number)) {
            c.options.until_ms = number;
            c.until_given = true;
        } else if (words[i] == "--forenames") {
            std::string error;
            // The names go straight into the replay's configuration; when the parser refuses them
            // its own message becomes the fault of the case.
            if (!parse_forenames(value, c.options.config, error)) {
                c.error = error;
                return;
            }
            names_given = true;
        } else {
            c.error = "unknown option or bad value: " + words[i] + " " + value;
            return;
        }
    }
    // Reached only when no earlier option was faulty, so this message does not cover up a more
    // exact one.
    if (!time_given || !names_given) {
        c.error = "every case gives --time and --forenames, so it depends on nothing of the build";
    }
}

GoldenCase table_fault(int line, const std::string& message) {
    GoldenCase c;
    c.name = "table";
    c.table_line = line;
    c.error = message;
    return c;
}

// Reads the table; a fault of the table comes back as a case that fails.
std::vector<GoldenCase> load_table() {
    // Two kinds of fault are kept apart. A broken structure returns a single fault case in place
    // of the whole table, so no other case runs. A bad options line or a missing part is stored in
    // the error of its own case, and the other cases still run.
    std::ifstream in(table_path());
    if (!in) return {table_fault(0, "cannot read " + table_path().string())};
    std::vector<GoldenCase> cases;
    std::set<std::string> names;
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        // std::getline leaves the carriage return of a CRLF file on the line; it would otherwise
        // end up in case names and script text.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::size_t first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#') continue;
        // A script line needs its '>' in the first column. The comment test above looks at the
        // first non-blank character, which here is the '>' itself, so a '#' inside the script text
        // is kept for the script parser.
        if (raw[0] == '>') {
            if (cases.empty()) return {table_fault(line, "a script line before any case")};
            // Only the '>' is cut off; blanks after it stay. The line break added here keeps one
            // script line to one table line, which script_lines relies on.
            cases.back().script += raw.substr(1) + "\n";
            cases.back().script_lines.push_back(line);
            continue;
        }
        std::istringstream words(raw);
        std::string word;
        words >> word;
        std::string rest;
        std::getline(words, rest);
        // When nothing but blanks follows the word, the search gives npos and the erase empties
        // rest.
        rest.erase(0, rest.find_first_not_of(" \t"));
        if (word == "case") {
            GoldenCase c;
            c.name = rest;
            c.table_line = line;
            if (!valid_case_name(rest)) return {table_fault(line, "case names are a-z, 0-9 and _")};
            // Names must be unique: gtest refuses duplicate parameter names, and two cases of one
            // name would share their recorded folder.
            if (!names.insert(rest).second) return {table_fault(line, "case " + rest + " twice")};
            cases.push_back(c);
            continue;
        }
        if (cases.empty()) return {table_fault(line, "'" + word + "' before any case")};
        // A reference into the vector, used only within this round, since a later push_back may
        // move the cases.
        GoldenCase& c = cases.back();
        if (word == "options") {
            c.options_text = rest;
            parse_options(rest, c);
        } else if (word == "keep") {
            Keep keep;
            std::istringstream keep_words(rest);
            std::string ms;
            keep_words >> ms;
            std::getline(keep_words, keep.shows);
            keep.shows.erase(0, keep.shows.find_first_not_of(" \t"));
            // The description is required, as it is printed in the message when this screen
            // differs.
            if (!parse_number(ms, keep.ms) || keep.shows.empty()) {
                return {table_fault(line, "keep MS WHAT-IT-SHOWS")};
            }
            c.keeps.push_back(keep);
            // The replay is told the same moment, because the test later asks its result for the
            // screen at each keep.ms.
            c.options.snapshot_ms.push_back(keep.ms);
        } else {
            return {table_fault(line, "unknown line: " + raw)};
        }
    }
    // These checks wait until the whole table is read, since the lines of a case may come in any
    // order. A fault found earlier is kept. When several parts are missing the last check wins: a
    // case with nothing but its name reports "no script".
    for (GoldenCase& c : cases) {
        if (!c.error.empty()) continue;
        if (c.options_text.empty()) c.error = "no options line";
        if (c.keeps.empty()) c.error = "no kept screen";
        if (c.script.empty()) c.error = "no script";
    }
    if (cases.empty()) return {table_fault(line, "no cases")};
    return cases;
}

// ----------------------------------------------------------------- pictures

// An 8-bit indexed picture as read back from a PNG.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;    // colour numbers
    std::vector<std::uint32_t> palette;  // 0xRRGGBB per colour number
};

// Gives nothing when the file cannot be opened, is not a valid PNG or is not 8-bit with a palette.
// Colour numbers are read as stored, not turned into RGB, because the comparison needs the numbers
// as well as the colours.
std::optional<Picture> read_indexed_png(const fs::path& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    Picture picture;
    // libpng reports an error by jumping back to this setjmp, so a failure in any of the reads
    // below arrives in this branch. The null tests come first because png_jmpbuf needs an existing
    // png structure.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return std::nullopt;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_colorp entries = nullptr;
    int count = 0;
    const bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
                         png_get_bit_depth(png, info) == 8 &&
                         png_get_PLTE(png, info, &entries, &count) != 0;
    if (indexed) {
        picture.width = static_cast<int>(png_get_image_width(png, info));
        picture.height = static_cast<int>(png_get_image_height(png, info));
        for (int i = 0; i < count; ++i) {
            // Packed to match kStandardRgb and hex_rgb: red ff, green ff, blue 55 becomes
            // 0xffff55. The entries belong to libpng, so they are copied before the structures are
            // destroyed.
            picture.palette.push_back(static_cast<std::uint32_t>(entries[i].red) << 16 |
                                      static_cast<std::uint32_t>(entries[i].green) << 8 |
                                      entries[i].blue);
        }
        // One byte per pixel, rows joined without padding, so pixel (x, y) lies at y * width + x;
        // the comparison and the difference picture both index it this way.
        picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
        for (int y = 0; y < picture.height; ++y) {
            png_read_row(png, picture.pixels.data() + static_cast<std::size_t>(y) * picture.width,
                         nullptr);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (!indexed) return std::nullopt;
    return picture;
}

// A number beyond the palette counts as black. Pictures with palettes of different lengths can
// therefore be compared without reading past the end of the shorter one.
std::uint32_t shown_rgb(const Picture& p, std::uint8_t colour) {
    return colour < p.palette.size() ? p.palette[colour] : 0;
}

// The standard colour (0-15) that shows as rgb, or -1.
int standard_colour(std::uint32_t rgb) {
    for (std::size_t i = 0; i < kStandardRgb.size(); ++i) {
        if (kStandardRgb[i] == rgb) return static_cast<int>(i);
    }
    return -1;
}

// The difference picture, written as the toy writes its screens: the
// actual screen darkened (each bright colour shown as its dark twin) and
// every pixel that differs, in colour number or in the colour it shows,
// in bright yellow.
bool write_difference_png(const fs::path& path, const Picture& golden, const Picture& actual) {
    constexpr std::uint8_t kMark = 14;  // yellow: no darkened pixel has it
    auto picture = std::make_unique<Screen>();
    picture->mode = ScreenMode::kGraphics;
    // Each number maps to itself, so a standard colour can be stored directly as a pixel below.
    for (std::uint8_t i = 0; i < 16; ++i) picture->palette[i] = i;
    // A Screen has a fixed size; any part of the actual picture beyond it is left out.
    for (int y = 0; y < std::min(actual.height, kScreenHeight); ++y) {
        for (int x = 0; x < std::min(actual.width, kScreenWidth); ++x) {
            const std::uint8_t a = actual.pixels[static_cast<std::size_t>(y) * actual.width + x];
            // Where the recorded picture has no such pixel, g just copies a and the pixel is
            // marked as differing through inside.
            const bool inside = x < golden.width && y < golden.height;
            const std::uint8_t g =
                inside ? golden.pixels[static_cast<std::size_t>(y) * golden.width + x] : a;
            // The second test catches a changed palette: if both pixels are number 3 but entry 3
            // now shows another colour, the pixel is marked although its number is the same.
            const bool differs = !inside || a != g || shown_rgb(actual, a) != shown_rgb(golden, g);
            const int shown = standard_colour(shown_rgb(actual, a));
            // Bright colours 8 to 15 drop to 0 to 7, for example 12 to 4. Colours 0 to 7 stay as
            // they are, and a colour outside the standard set (-1) becomes 0. The mark 14 thus
            // stays unique.
            const int dark = shown >= 8 ? shown - 8 : std::max(shown, 0);
            picture->at(x, y) = differs ? kMark : static_cast<std::uint8_t>(dark);
        }
    }
    return write_indexed_png(path.string(), *picture);
}

// Eight characters hold the six digits and the terminator, as a packed colour does not exceed
// 0xffffff.
std::string hex_rgb(std::uint32_t rgb) {
    char text[8] = {};
    std::snprintf(text, sizeof text, "%06x", rgb);
    return text;
}

// Empty when the pictures are equal; otherwise what differs first, and how much.
std::string compare_pictures(const Picture& golden, const Picture& actual) {
    // Different sizes end the comparison here: the loop below uses one index for both pixel lists,
    // which only fits when width and height agree.
    if (golden.width != actual.width || golden.height != actual.height) {
        return "size " + std::to_string(golden.width) + "x" + std::to_string(golden.height) +
               " recorded, " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
               " now";
    }
    std::string message;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
        const std::uint8_t g = golden.pixels[i];
        const std::uint8_t a = actual.pixels[i];
        if (g == a && shown_rgb(golden, g) == shown_rgb(actual, a)) continue;
        // Only the first difference is described, the rest are counted. The index is turned back
        // into a position: in a picture 320 wide, index 1000 is (40, 3).
        if (changed++ == 0) {
            message = "first differing pixel (" + std::to_string(i % actual.width) + ", " +
                      std::to_string(i / actual.width) + "): colour " + std::to_string(g) + " (" +
                      hex_rgb(shown_rgb(golden, g)) + ") recorded, colour " + std::to_string(a) +
                      " (" + hex_rgb(shown_rgb(actual, a)) + ") now";
        }
    }
    if (changed > 0) message += "; " + std::to_string(changed) + " pixels differ";
    // The palettes are compared on their own as well, so a changed entry that no pixel uses is
    // still a difference. An entry missing from one palette counts as black, and the first entry
    // that differs ends the search.
    for (std::size_t i = 0; i < std::max(golden.palette.size(), actual.palette.size()); ++i) {
        const auto colour = static_cast<std::uint8_t>(i);
        if (shown_rgb(golden, colour) == shown_rgb(actual, colour)) continue;
        if (!message.empty()) message += "; ";
        message += "palette entry " + std::to_string(i) + ": " +
                   hex_rgb(shown_rgb(golden, colour)) + " recorded, " +
                   hex_rgb(shown_rgb(actual, colour)) + " now";
        break;
    }
    return message;
}

// ----------------------------------------------------------------- text files

std::optional<std::string> read_text(const fs::path& path) {
    // Binary mode keeps the bytes as they are on disk, so the equality test in compare_lines is
    // exact.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Empty when equal; otherwise the first differing line, both ways.
std::string compare_lines(const std::string& golden, const std::string& actual) {
    // The whole texts decide whether there is a difference; the lines only serve to describe it.
    // Texts that differ just in a final line break still give a message, with "(end)" on both
    // sides.
    if (golden == actual) return "";
    const std::vector<std::string> g = lines_of(golden);
    const std::vector<std::string> a = lines_of(actual);
    std::size_t i = 0;
    while (i < g.size() && i < a.size() && g[i] == a[i]) ++i;
    const std::string recorded = i < g.size() ? "'" + g[i] + "'" : "(end)";
    const std::string now = i < a.size() ? "'" + a[i] + "'" : "(end)";
    return "line " + std::to_string(i + 1) + ": " + recorded + " recorded, " + now + " now (" +
           std::to_string(g.size()) + " lines recorded, " + std::to_string(a.size()) + " now)";
}

// ------------------------------------------------------------- the driver

// The actual files go next to the test binary: the build tree.
fs::path actual_root() {
    // On Linux this link leads to the running program. Where it cannot be read, the error code
    // form avoids an exception and the current directory is used instead.
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return (error ? fs::current_path() : exe.parent_path()) / "golden-actual";
}

bool recording() {
    const char* value = std::getenv("POBO_GOLDEN_RECORD");
    return value != nullptr && std::string(value) == "1";
}

// The test, compare_case and record_case all build the file name here, so written, compared and
// recorded screens meet under one name, such as 1500.png.
std::string png_name(std::int64_t ms) {
    return std::to_string(ms) + ".png";
}

// No faults means that the case matches its recording. The test uses the written list only for its
// failure message.
struct Outcome {
    std::vector<std::string> faults;   // one line each
    std::vector<std::string> written;  // actual and difference files
};

// Compares the actual files in `actual` with the recorded ones; writes a
// difference picture beside each screen that differs.
Outcome compare_case(const GoldenCase& c, const fs::path& recorded, const fs::path& actual) {
    Outcome out;
    for (const char* file : {"end.txt", "tones.csv"}) {
        const std::optional<std::string> golden = read_text(recorded / file);
        // Dereferenced without a check, so the test must have written both text files before it
        // calls this; it asserts that it did.
        const std::string now = *read_text(actual / file);
        if (!golden) {
            out.faults.push_back(std::string(file) + ": nothing recorded");
        } else if (const std::string diff = compare_lines(*golden, now); !diff.empty()) {
            out.faults.push_back(std::string(file) + " " + diff);
        }
    }
    for (const Keep& keep : c.keeps) {
        const std::string name = png_name(keep.ms);
        const std::optional<Picture> golden = read_indexed_png(recorded / name);
        const std::optional<Picture> now = read_indexed_png(actual / name);
        // A recorded PNG that exists but cannot be read as an indexed picture also ends up here.
        // The fault matters when recording too: it is what makes a new case, or a newly kept
        // screen, get recorded.
        if (!golden) {
            out.faults.push_back("screen at " + std::to_string(keep.ms) + " ms: nothing recorded");
            continue;
        }
        if (!now) {
            out.faults.push_back("screen at " + std::to_string(keep.ms) + " ms: cannot read " +
                                 (actual / name).string());
            continue;
        }
        const std::string diff = compare_pictures(*golden, *now);
        if (diff.empty()) continue;
        out.faults.push_back("screen at " + std::to_string(keep.ms) + " ms (" + keep.shows +
                             "): " + diff);
        const fs::path picture = actual / (std::to_string(keep.ms) + "-diff.png");
        // The difference picture is listed only when it could be written; the actual screen is
        // there in any case and is listed below.
        if (write_difference_png(picture, *golden, *now)) out.written.push_back(picture.string());
        out.written.push_back((actual / name).string());
    }
    return out;
}

// Replaces the recording of a case with the actual files.
void record_case(const GoldenCase& c, const fs::path& recorded, const fs::path& actual) {
    // Must come first, as iterating over a folder that does not exist throws. It does nothing when
    // the folder is already there.
    fs::create_directories(recorded);
    for (const fs::directory_entry& entry : fs::directory_iterator(recorded)) {
        fs::remove(entry.path());  // screens no longer kept go too
    }
    // The list is built from the case and not from the folder, because compare_case may have left
    // difference pictures in there that do not belong to a recording.
    std::vector<std::string> files = {"end.txt", "tones.csv"};
    for (const Keep& keep : c.keeps) files.push_back(png_name(keep.ms));
    for (const std::string& file : files) {
        fs::copy_file(actual / file, recorded / file, fs::copy_options::overwrite_existing);
    }
}

struct Timing {
    int cases = 0;
    double total_ms = 0;
};
// Shared by all cases: each replay adds to it and TearDownTestSuite prints the sums once, after
// the last case.
Timing timing;

class GoldenRun : public ::testing::TestWithParam<GoldenCase> {
public:
    static void TearDownTestSuite() {
        std::printf("golden table: %d cases replayed and compared in %.0f ms\n", timing.cases,
                    timing.total_ms);
    }
};

// One case from start to end: parse the script, replay it, write the actual files, compare them
// with the recording, then either record anew or report. The actual screens are written and read
// back rather than compared in memory, so both sides pass through the same PNG reader.
TEST_P(GoldenRun, Replays) {
    const GoldenCase& c = GetParam();
    const std::string where =
        table_path().string() + ":" + std::to_string(c.table_line) + ": case " + c.name;
    ASSERT_TRUE(c.error.empty()) << where << ": " << c.error;
    const auto start = std::chrono::steady_clock::now();

    Script script;
    try {
        script = parse_script(c.script);
    } catch (const ScriptError& e) {
        const int line = c.script_lines[static_cast<std::size_t>(e.line() - 1)];
        FAIL() << table_path().string() << ":" << line << ": case " << c.name << ": " << e.what();
    }
    const ReplayResult result = run_replay(script, c.options);
    // Running into the time limit is an error unless the table gives --until. Even then the script
    // may not end on an idle step, since the run was cut off before that idle was reached.
    if (result.how == RunEnd::kTimeLimit) {
        ASSERT_TRUE(c.until_given)
            << where << ": the toy never waits for a key again here; give --until";
        ASSERT_TRUE(script.steps.empty() || script.steps.back().kind != ScriptStep::Kind::kIdle)
            << where << ": the script ends on an idle that the toy never reaches";
    }

    const fs::path actual = actual_root() / c.name;
    // Clears what an earlier failing run left behind, so that old difference pictures do not pass
    // for new ones.
    fs::remove_all(actual);
    fs::create_directories(actual);
    ASSERT_TRUE(write_text(actual / "end.txt", result.end_line() + "\n"));
    ASSERT_TRUE(write_text(actual / "tones.csv", result.tone_log()));
    for (const Keep& keep : c.keeps) {
        ASSERT_TRUE(
            write_indexed_png((actual / png_name(keep.ms)).string(), result.screen_at(keep.ms)));
    }
    const fs::path recorded = golden_dir() / c.name;
    Outcome outcome = compare_case(c, recorded, actual);

    // Counted before the outcome is looked at, so differing cases are included, while those
    // stopped by an assertion above are not. The time covers parsing, replay, writing and
    // comparing, but not recording.
    timing.cases += 1;
    timing.total_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    if (recording()) {
        // A case that still matches is left alone, so recording touches only the folders of cases
        // that differ. The test itself passes here, since the new recording is by definition what
        // was just produced.
        if (!outcome.faults.empty()) {
            // Must be asked before record_case, which creates the folder; afterwards every case
            // would look changed rather than new.
            const bool is_new = !fs::exists(recorded);
            record_case(c, recorded, actual);
            std::printf("golden-record: %s %s\n", is_new ? "new" : "changed", c.name.c_str());
        }
        fs::remove_all(actual);
        return;
    }
    if (outcome.faults.empty()) {
        fs::remove_all(actual);
        return;
    }
    // Both text files are listed whichever part differed. The actual folder is kept on this path
    // so that the listed files can be opened.
    outcome.written.push_back((actual / "tones.csv").string());
    outcome.written.push_back((actual / "end.txt").string());
    std::string message = where + " (options " + c.options_text + ") differs from its recording:";
    for (const std::string& fault : outcome.faults) message += "\n  " + fault;
    message += "\nwritten:";
    for (const std::string& file : outcome.written) message += "\n  " + file;
    message += "\nan intended change is recorded with scripts/rebaseline.sh";
    ADD_FAILURE() << message;
}

// load_table runs during gtest's test registration, before the first test starts. It returns at
// least one case even for a missing or empty table, so such a table shows up as a failure instead
// of a suite without tests.
INSTANTIATE_TEST_SUITE_P(Table, GoldenRun, ::testing::ValuesIn(load_table()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             // Used as the end of the test name, so a single case can be picked
                             // with a gtest filter on its table name.
                             return info.param.name;
                         });

}  // namespace
}  // namespace pobo::golden
