// The pobo-replay contract: script errors, end lines, output files.
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "harness.h"

namespace pobo::test {
namespace {

struct ToolRun {
    int status = -1;
    std::string out;
};

ToolRun run_tool(const std::string& script, const std::string& args) {
    char script_path[] = "/tmp/pobo-replay-script-XXXXXX";
    const int fd = mkstemp(script_path);
    EXPECT_GE(fd, 0);
    {
        std::ofstream f(script_path);
        f << script;
    }
    const std::string command = std::string(POBO_REPLAY_PATH) + " " + args + " " + script_path + " 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.out += buffer;
    const int raw = pipe != nullptr ? pclose(pipe) : -1;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    ::close(fd);
    std::remove(script_path);
    return run;
}

TEST(ReplayScript, MalformedLinesAreNamed) {
    struct Case {
        const char* script;
        int line;
    };
    for (const Case c : {Case{"key\n", 1}, Case{"# ok\nkey Foo\n", 2}, Case{"wait\n", 1},
                         Case{"wait -5\n", 1}, Case{"idle\nat x\n", 2}, Case{"jump 5\n", 1},
                         Case{"key byte 256\n", 1}, Case{"key a\n\nidle now\n", 3},
                         Case{"type\n", 1}}) {
        SCOPED_TRACE(c.script);
        try {
            parse_script(c.script);
            ADD_FAILURE() << "accepted";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line(), c.line);
        }
        const ToolRun run = run_tool(c.script, "");
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.out.find("line " + std::to_string(c.line)), std::string::npos) << run.out;
    }
}

TEST(ReplayScript, KeyNamesGiveThePcBytes) {
    const Script s = parse_script(
        "key a Esc Enter Backspace Tab Space Up F10 Ctrl-C Alt-Z byte 200 Hash #\n"
        "type A b\n"
        "key x # a comment\n");
    ASSERT_EQ(s.steps.size(), 3u);
    std::vector<std::pair<int, bool>> got;
    for (const auto& step : s.steps) {
        for (const Keystroke& k : step.keys) got.emplace_back(k.extended ? k.scan : k.first, k.extended);
    }
    const std::vector<std::pair<int, bool>> expected = {
        {'a', false}, {27, false}, {13, false}, {8, false}, {9, false}, {32, false}, {72, true},
        {68, true},   {3, false},  {44, true},  {200, false}, {'#', false}, {'#', false},
        {'A', false}, {' ', false}, {'b', false}, {'x', false}};
    EXPECT_EQ(got, expected);
}

TEST(ReplayTool, EndLineToneLogAndIndexedPng) {
    const std::string png = "/tmp/pobo-replay-test.png";
    const std::string tones = "/tmp/pobo-replay-test.csv";
    const ToolRun run = run_tool("idle\nkey 4\nidle\nkey Esc y\n",
                                 "--png " + png + " --tones " + tones + " --forenames ANNA,BEN");
    EXPECT_EQ(run.status, 0);
    const std::string last = run.out.substr(run.out.rfind("ended:"));
    EXPECT_EQ(last.rfind("ended: exit status 1 at ", 0), 0u) << run.out;

    std::ifstream log(tones);
    std::string first;
    std::getline(log, first);
    EXPECT_EQ(first.substr(first.find(',')), ",1200") << "the logo's first note";
    EXPECT_NE(first.find('.'), std::string::npos);
    EXPECT_EQ(first.size() - first.find('.') - 1, 3u + 5u) << "3 decimals then ,1200";

    FILE* f = std::fopen(png.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_init_io(p, f);
    png_read_info(p, info);
    EXPECT_EQ(png_get_color_type(p, info), PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png_get_bit_depth(p, info), 8);
    // The run ended in text mode (the emergency exit never ran; the quit
    // closed the graphics): either way a screen was written.
    EXPECT_GT(png_get_image_width(p, info), 0u);
    png_destroy_read_struct(&p, &info, nullptr);
    std::fclose(f);
    std::remove(png.c_str());
    std::remove(tones.c_str());
}

TEST(ReplayTool, WavHoldsTheWholeRunAt48kHz) {
    const std::string wav = "/tmp/pobo-replay-test.wav";
    const ToolRun run = run_tool("idle\nkey 3\nidle\n", "--wav " + wav);
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string end = run.out.substr(run.out.rfind(" at ") + 4);
    const double end_ms = std::stod(end);
    std::ifstream in(wav, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GE(bytes.size(), 44u);
    auto u32 = [&](std::size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(u32(24), 48000u) << "sample rate";
    EXPECT_EQ(bytes[22], 1) << "mono";
    EXPECT_EQ(bytes[34], 16) << "bits per sample";
    const double seconds = (bytes.size() - 44) / 2.0 / 48000.0;
    EXPECT_NEAR(seconds * 1000.0, end_ms, 1.0) << "the sound of the whole run";
    // The 3 key's rising glide is heard: the samples are not all silent.
    int loud = 0;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        loud += std::abs(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8)) > 1000 ? 1 : 0;
    }
    EXPECT_GT(loud, 48000 / 10);
    std::remove(wav.c_str());
}

TEST(ReplayTool, BadForenamesAreRefused) {
    for (const char* names : {"ABCDEFGHIJKLM,", "ANNA", "AN\tNA,BEN"}) {
        SCOPED_TRACE(names);
        EXPECT_EQ(run_tool("", std::string("--forenames '") + names + "'").status, 2);
    }
}

}  // namespace
}  // namespace pobo::test
