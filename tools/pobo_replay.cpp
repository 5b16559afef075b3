// pobo-replay: runs the toy headless from start-up in virtual time, fed by
// a key script, and records what it showed and played.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "audio/speaker_synth.h"
#include "hosts/headless/replay.h"

namespace {

constexpr int kUsageError = 2;

struct TimedFile {
    std::int64_t ms = 0;
    std::string path;
};

bool parse_timed_file(const std::string& text, TimedFile& out) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    const std::string ms = text.substr(0, colon);
    if (ms.size() > 12 || ms.find_first_not_of("0123456789") != std::string::npos) return false;
    out.ms = std::stoll(ms);
    out.path = text.substr(colon + 1);
    return true;
}

bool read_all(const std::string& path, std::string& text) {
    std::ostringstream buffer;
    if (path == "-") {
        buffer << std::cin.rdbuf();
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        buffer << in.rdbuf();
    }
    text = buffer.str();
    return true;
}

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Runs the toy headless in virtual time, fed by a key script, and records what it "
                 "showed and played.",
                 "pobo-replay"};
    std::string script_path;
    std::string png_path;
    std::vector<std::string> png_at;
    std::vector<std::string> text_at;
    std::string tones_path;
    std::string wav_path;
    std::int64_t until_ms = -1;
    std::string forenames;
    std::int32_t time_s = 0;
    app.add_option("SCRIPT", script_path, "key script (- reads standard input)")->required();
    app.add_option("--png", png_path, "the screen at the end of the run");
    app.add_option("--png-at", png_at, "MS:FILE, the screen at virtual time MS (repeatable)");
    app.add_option("--text-at", text_at, "MS:FILE, the 80x25 text screen at MS, as UTF-8 lines");
    app.add_option("--tones", tones_path, "speaker log, CSV ms,hz");
    app.add_option("--wav", wav_path, "the sound of the whole run, 48 kHz mono 16-bit");
    app.add_option("--until", until_ms, "end the run at virtual time MS")->check(CLI::NonNegativeNumber);
    app.add_option("--forenames", forenames, "A,B: the two forenames for this run (tests only)");
    app.add_option("--time", time_s, "what time() gives at the start, in seconds");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : kUsageError;
    }

    pobo::ReplayOptions options;
    options.start_time_s = time_s;
    if (until_ms >= 0) options.until_ms = until_ms;
    if (!forenames.empty()) {
        std::string error;
        if (!pobo::parse_forenames(forenames, options.config, error)) {
            std::fprintf(stderr, "pobo-replay: %s\n", error.c_str());
            return kUsageError;
        }
    }
    std::vector<TimedFile> png_files;
    std::vector<TimedFile> text_files;
    for (auto [list, files] : {std::pair{&png_at, &png_files}, std::pair{&text_at, &text_files}}) {
        for (const std::string& item : *list) {
            TimedFile timed;
            if (!parse_timed_file(item, timed)) {
                std::fprintf(stderr, "pobo-replay: expected MS:FILE, got '%s'\n", item.c_str());
                return kUsageError;
            }
            files->push_back(timed);
            options.snapshot_ms.push_back(timed.ms);
        }
    }

    std::string script_text;
    if (!read_all(script_path, script_text)) {
        std::fprintf(stderr, "pobo-replay: cannot read %s\n", script_path.c_str());
        return kUsageError;
    }
    pobo::Script script;
    try {
        script = pobo::parse_script(script_text);
    } catch (const pobo::ScriptError& e) {
        std::fprintf(stderr, "pobo-replay: %s: %s\n", script_path.c_str(), e.what());
        return kUsageError;
    }

    const pobo::ReplayResult result = pobo::run_replay(script, options);

    bool ok = true;
    auto fail = [&ok](const std::string& path) {
        std::fprintf(stderr, "pobo-replay: cannot write %s\n", path.c_str());
        ok = false;
    };
    if (!png_path.empty() && !pobo::write_indexed_png(png_path, *result.final_screen)) fail(png_path);
    for (const TimedFile& f : png_files) {
        if (!pobo::write_indexed_png(f.path, result.screen_at(f.ms))) fail(f.path);
    }
    for (const TimedFile& f : text_files) {
        if (!write_text(f.path, pobo::text_screen_utf8(result.screen_at(f.ms).text))) fail(f.path);
    }
    if (!tones_path.empty() && !write_text(tones_path, result.tone_log())) fail(tones_path);
    if (!wav_path.empty()) {
        const auto samples = pobo::audio::render_events(result.speaker_events, result.end_ns);
        if (!pobo::audio::write_wav(wav_path.c_str(), samples, 48000)) fail(wav_path);
    }
    std::printf("%s\n", result.end_line().c_str());
    return ok ? 0 : 1;
}
