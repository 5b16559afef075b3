// pobo-replay: runs the toy headless from start-up in virtual time, fed by
// a key script, and records what it showed and played.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "audio/wav_writer.h"
#include "hosts/headless/output_file.h"
#include "hosts/headless/replay.h"
#include "text/message_text.h"

namespace {

constexpr int kUsageError = 2;   // a bad option or script: nothing ran
constexpr int kOutputError = 1;  // the run was made, an output could not be written
// Both length checks for --wav count samples at this rate. The call to write_wav_stream passes no
// rate, and the help text names 48 kHz in words, so neither follows a change made here alone.
constexpr int kWavRateHz = 48000;
constexpr std::int64_t kMaxStartTimeS = 2147483647;  // a 32-bit clock's largest second
// Each moment asked for by --png-at or --text-at keeps a copy of the screen
// (300 KB) until the run ends: 500 of them hold at most 150 MB.
constexpr std::size_t kMaxSnapshotTimes = 500;

// The numbers are typed out here rather than built from the constants, so a changed limit must be
// changed here too. The --wav figure follows from 48 samples a millisecond at 2 bytes each:
// 44739242 * 48 * 2 = 4294967232 bytes, and one more millisecond (96 bytes) would pass 2^32 =
// 4294967296.
const char kLimits[] =
    "Limits: times (--until, --png-at, --text-at, and wait and at in a script) are at most\n"
    "86400000 ms (24 hours), and a run ends by then; --time is 0 to 2147483647 seconds;\n"
    "a script holds at most 16 MiB; --wav holds at most 44739242 ms (the WAV format's 4 GB);\n"
    "--png-at and --text-at ask for at most 500 different times together.\n"
    "Outputs that are files are written whole or not at all.";

void complain(const std::string& message) {
    std::fprintf(stderr, "pobo-replay: %s\n", message.c_str());
}

// Outside text for a message: escaped and cut short.
std::string in_quotes(const std::string& text) {
    return pobo::quoted_for_message(text, 60);
}

// A path for a message: escaped, and cut only when longer than any path.
std::string path_in_quotes(const std::string& path) {
    return pobo::quoted_for_message(path, pobo::kLongestPath);
}

// A whole number of decimal digits from 0 to max.
bool parse_whole(const std::string& text, std::int64_t max, std::int64_t& value) {
    // Without this, empty text would skip the loop and pass as 0.
    if (text.empty()) return false;
    // The result is built in place, so after a false return it holds the digits read so far and
    // must not be used.
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const int digit = c - '0';
        // Tested before the multiplication, so value never passes max and cannot overflow. With
        // max 2147483647 and value 214748364, a next digit 7 gives (max - 7) / 10 = 214748364 and
        // is taken; a digit 8 gives 214748363 and is refused.
        if (value > (max - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

// One MS:FILE request. The same ms also goes into the snapshot list before the run, and it is the
// key that finds the screen afterwards.
struct TimedFile {
    std::int64_t ms = 0;
    std::string path;
};

bool parse_timed_file(const std::string& text, TimedFile& out) {
    // The first colon splits the text, so a path may hold colons itself: "1500:out:a.png" gives
    // 1500 and "out:a.png". An empty path is refused here, an empty time by parse_whole.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 >= text.size()) return false;
    out.path = text.substr(colon + 1);
    return parse_whole(text.substr(0, colon), pobo::kMaxVirtualMs, out.ms);
}

// The script from a regular file, a pipe or standard input ("-"), at most
// kMaxScriptBytes long.
bool read_script(const std::string& path, std::string& text, std::string& error) {
    // The script is appended to text, so the caller passes it in empty. On failure error is set
    // and text may hold a part of the script.
    int fd = STDIN_FILENO;
    if (path != "-") {
        struct stat status {};
        // Looking before opening lets a folder get its own message and keeps devices and sockets
        // from being opened at all. stat follows symbolic links, so a link to a regular file is
        // accepted.
        if (::stat(path.c_str(), &status) != 0) {
            error = std::strerror(errno);
            return false;
        }
        if (S_ISDIR(status.st_mode)) {
            error = "it is a folder, not a script";
            return false;
        }
        if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode)) {
            error = "a script is a regular file, a pipe or - for standard input";
            return false;
        }
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
    }
    std::vector<char> buffer(64 * 1024, 0);
    bool ok = true;
    while (ok) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // Only a read of 0 bytes is the end of the input. A pipe may hand over less than a full
        // buffer at a time, so a short read just goes round again.
        if (n == 0) break;
        if (n < 0) {
            // A signal that interrupts the read before any data arrived is not an error; the read
            // is tried again.
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            ok = false;
        } else if (text.size() + static_cast<std::size_t>(n) > pobo::kMaxScriptBytes) {
            // The size is tested before the append, so text never grows past the limit, however
            // much a pipe sends. A script of exactly kMaxScriptBytes still passes.
            error = "longer than " + std::to_string(pobo::kMaxScriptBytes) +
                    " bytes (16 MiB), the most a script may hold";
            ok = false;
        } else {
            text.append(buffer.data(), static_cast<std::size_t>(n));
        }
    }
    // Only a descriptor opened here is closed. The error text was already copied from errno, so
    // close cannot change it.
    if (fd != STDIN_FILENO) ::close(fd);
    return ok;
}

bool write_text(const std::string& path, const std::string& text, std::string& error) {
    return pobo::write_output_file(
        path,
        [&text](std::FILE* file) {
            // With an item size of 1, fwrite returns the bytes taken, so a short write counts as a
            // failure. Empty text gives 0 == 0 and is written as an empty file.
            return std::fwrite(text.data(), 1, text.size(), file) == text.size();
        },
        error);
}

}  // namespace

// Options are checked first, then the script is read and parsed, and only then does the run start,
// so a usage error costs no run and leaves every output untouched. After the run each requested
// output is tried, even when an earlier one failed.
int main(int argc, char** argv) {
    // A file size limit makes a write fail (and the tool say so) instead of
    // killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Ctrl-C or a kill during a long --wav leaves no hidden temporary file.
    pobo::remove_temporary_output_on_quit_signals();

    CLI::App app{
        "Runs the toy headless in virtual time, fed by a key script, and records what it "
        "showed and played.",
        "pobo-replay"};
    app.footer(kLimits);
    std::string script_path;
    std::string png_path;
    std::vector<std::string> png_at;
    std::vector<std::string> text_at;
    std::string tones_path;
    std::string wav_path;
    std::string until_text;
    std::string forenames;
    std::string time_text;
    app.add_option("SCRIPT", script_path, "key script (- reads standard input)")->required();
    app.add_option("--png", png_path, "the screen at the end of the run");
    app.add_option("--png-at", png_at, "MS:FILE, the screen at virtual time MS (repeatable)");
    app.add_option("--text-at", text_at, "MS:FILE, the 80x25 text screen at MS, as UTF-8 lines");
    app.add_option("--tones", tones_path, "speaker log, CSV ms,hz");
    app.add_option("--wav", wav_path, "the sound of the whole run, 48 kHz mono 16-bit");
    app.add_option("--until", until_text,
                   "MS: end the run at virtual time MS (default: 60000 ms after the time the "
                   "script's last line is reached)");
    app.add_option("--forenames", forenames, "A,B: the two forenames for this run (tests only)");
    app.add_option("--time", time_text, "SECONDS: what time() gives at the start (default 0)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help arrives as an exception with exit code 0 and is printed by the library. Other parse
        // errors return kUsageError in place of the library's own codes.
        if (e.get_exit_code() == 0) return app.exit(e);  // --help
        complain(std::string(e.what()) + " (see --help)");
        return kUsageError;
    }

    // An option given an empty value is refused like any other bad value.
    for (const auto& [option, path] :
         {std::pair{"--png", &png_path}, std::pair{"--tones", &tones_path},
          std::pair{"--wav", &wav_path}}) {
        // Further down, an empty path means the option was not given. Without this test, an empty
        // name would silently produce no output.
        if (app.count(option) > 0 && path->empty()) {
            complain(std::string(option) + " takes a file name, not ''");
            return kUsageError;
        }
    }

    pobo::ReplayOptions options;
    if (app.count("--time") > 0) {
        std::int64_t time_s = 0;
        if (!parse_whole(time_text, kMaxStartTimeS, time_s)) {
            complain("--time takes whole seconds from 0 to " + std::to_string(kMaxStartTimeS) +
                     ", not " + in_quotes(time_text));
            return kUsageError;
        }
        options.start_time_s = static_cast<std::int32_t>(time_s);
    }
    if (app.count("--until") > 0) {
        std::int64_t until_ms = 0;
        if (!parse_whole(until_text, pobo::kMaxVirtualMs, until_ms)) {
            complain("--until takes whole milliseconds from 0 to " +
                     std::to_string(pobo::kMaxVirtualMs) + " (24 hours), not " +
                     in_quotes(until_text));
            return kUsageError;
        }
        options.until_ms = until_ms;
    }
    const std::int64_t wav_longest_ms = pobo::audio::wav_longest_ms(kWavRateHz);
    // This catches a run that is too long before it is made, which is possible only when --until
    // fixes the end. Otherwise the length is known only after the run and is checked there.
    if (!wav_path.empty() && options.until_ms && *options.until_ms > wav_longest_ms) {
        complain("--wav holds at most " + std::to_string(wav_longest_ms) +
                 " ms of sound (the WAV format's 4 GB), less than --until " + until_text);
        return kUsageError;
    }
    if (app.count("--forenames") > 0) {
        std::string error;
        if (!pobo::parse_forenames(forenames, options.config, error)) {
            complain(error);
            return kUsageError;
        }
    }
    std::vector<TimedFile> png_files;
    std::vector<TimedFile> text_files;
    // Both lists go through the same checks and feed one list of snapshot times, while their files
    // stay apart because they are written in different formats.
    for (auto [list, files] : {std::pair{&png_at, &png_files}, std::pair{&text_at, &text_files}}) {
        for (const std::string& item : *list) {
            TimedFile timed;
            if (!parse_timed_file(item, timed)) {
                complain("expected MS:FILE with MS from 0 to " +
                         std::to_string(pobo::kMaxVirtualMs) + ", got " + in_quotes(item));
                return kUsageError;
            }
            files->push_back(timed);
            options.snapshot_ms.push_back(timed.ms);
        }
    }
    // unique drops only neighbouring duplicates, so the sort must come first. Times 500, 200 and
    // 500 become 200, 500, 500 and then 200, 500. The limit below therefore counts different
    // times, not files: a picture and a text at the same moment share one snapshot.
    std::sort(options.snapshot_ms.begin(), options.snapshot_ms.end());
    options.snapshot_ms.erase(std::unique(options.snapshot_ms.begin(), options.snapshot_ms.end()),
                              options.snapshot_ms.end());
    if (options.snapshot_ms.size() > kMaxSnapshotTimes) {
        complain("--png-at and --text-at ask for at most " + std::to_string(kMaxSnapshotTimes) +
                 " different times together, not " + std::to_string(options.snapshot_ms.size()));
        return kUsageError;
    }

    std::string script_text;
    std::string read_error;
    if (!read_script(script_path, script_text, read_error)) {
        complain("cannot read " + path_in_quotes(script_path) + ": " + read_error);
        return kUsageError;
    }
    pobo::Script script;
    try {
        script = pobo::parse_script(script_text);
    } catch (const pobo::ScriptError& e) {
        complain(pobo::escaped_for_message(script_path, pobo::kLongestPath) + ": " + e.what());
        return kUsageError;
    }

    const pobo::ReplayResult result = pobo::run_replay(script, options);

    bool ok = true;
    std::string error;
    // The write call is an argument, so it has finished and filled error before this body reads
    // it. A failure is reported and remembered in ok, but does not stop the outputs that follow.
    auto check = [&ok, &error](bool written, const std::string& path) {
        if (!written) {
            complain("cannot write " + path_in_quotes(path) + ": " + error);
            ok = false;
        }
    };
    if (!png_path.empty()) {
        check(pobo::write_indexed_png(png_path, *result.final_screen, error), png_path);
    }
    for (const TimedFile& f : png_files) {
        // Each time asked for here was put in options.snapshot_ms before the run, so several files
        // may draw on the same kept screen.
        check(pobo::write_indexed_png(f.path, result.screen_at(f.ms), error), f.path);
    }
    for (const TimedFile& f : text_files) {
        check(write_text(f.path, pobo::text_screen_utf8(result.screen_at(f.ms).text), error),
              f.path);
    }
    if (!tones_path.empty()) check(write_text(tones_path, result.tone_log(), error), tones_path);
    if (!wav_path.empty()) {
        const std::int64_t samples = pobo::audio::rendered_sample_count(result.end_ns, kWavRateHz);
        if (static_cast<std::uint64_t>(samples) > pobo::audio::kWavMaxSamples) {
            // No write is attempted in this case, so error is set by hand for check to report.
            error = "the run's sound is longer than a WAV file holds (" +
                    std::to_string(wav_longest_ms) + " ms, the format's 4 GB)";
            check(false, wav_path);
        } else {
            check(pobo::write_output_file(
                      wav_path,
                      [&result](std::FILE* file) {
                          // The sound goes straight into the open file from the speaker events,
                          // and the returned value tells write_output_file whether the content is
                          // complete.
                          return pobo::audio::write_wav_stream(file, result.speaker_events,
                                                               result.end_ns);
                      },
                      error),
                  wav_path);
        }
    }
    std::printf("%s\n", result.end_line().c_str());
    // Standard output is buffered, so a full disk or a closed pipe may show only at the flush;
    // ferror also catches a failure from the printf itself.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        complain("cannot write the end line to standard output");
        return kOutputError;
    }
    return ok ? 0 : kOutputError;
}
