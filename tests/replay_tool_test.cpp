// The pobo-replay contract: script errors, end lines, output files.
#include <dirent.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "audio/wav_writer.h"
#include "harness.h"

namespace pobo::test {
namespace {

// The status stays -1 unless the shell that ran the tool exited normally, so a pipe that couldn't
// be opened is never mistaken for success. The text holds standard output and standard error in
// one stream.
struct ToolRun {
    int status = -1;
    std::string out;
};

// Puts the script in a temporary file and hands its path to the tool as the last argument, after
// args. The command goes through a shell, so a caller must quote anything in args that the shell
// would split or expand.
ToolRun run_tool(const std::string& script, const std::string& args) {
    char script_path[] = "/tmp/pobo-replay-script-XXXXXX";
    // mkstemp creates the file and writes the chosen name over the X's, so the path has to be a
    // writable array. The descriptor is held just to be closed at the end; the text goes in by
    // name.
    const int fd = mkstemp(script_path);
    EXPECT_GE(fd, 0);
    {
        // The inner block destroys the stream before the tool starts, which flushes and closes the
        // file. Without it the tool could read an empty or cut script.
        std::ofstream f(script_path);
        f << script;
    }
    const std::string command =
        std::string(POBO_REPLAY_PATH) + " " + args + " " + script_path + " 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.out += buffer;
    // pclose waits for the shell to end and returns a wait status, not an exit code, hence the two
    // macros.
    const int raw = pipe != nullptr ? pclose(pipe) : -1;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    ::close(fd);
    std::remove(script_path);
    return run;
}

// Each script is tried twice: in this process, where the error carries its line number, and
// through the tool, where the number must appear in the printed message.
TEST(ReplayScript, MalformedLinesAreNamed) {
    struct Case {
        const char* script;
        int line;
    };
    for (const Case c :
         {Case{"key\n", 1}, Case{"# ok\nkey Foo\n", 2}, Case{"wait\n", 1}, Case{"wait -5\n", 1},
          Case{"idle\nat x\n", 2}, Case{"jump 5\n", 1}, Case{"key byte 256\n", 1},
          Case{"key a\n\nidle now\n", 3}, Case{"type\n", 1}}) {
        SCOPED_TRACE(c.script);
        // ADD_FAILURE doesn't end the test, so the tool is still tried with a script that the
        // parser wrongly accepted.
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
    // The # plays two parts here. As the last word of the first line it is a key, the same as
    // Hash; in the third line, with words after it, it starts a comment, so that line gives just
    // x. In a type line the space between words is a keystroke too: "A b" gives three.
    const Script s = parse_script(
        "key a Esc Enter Backspace Tab Space Up F10 Ctrl-C Alt-Z byte 200 Hash #\n"
        "type A b\n"
        "key x # a comment\n");
    // One step for each line, however many keys the line holds.
    ASSERT_EQ(s.steps.size(), 3u);
    std::vector<std::pair<int, bool>> got;
    for (const auto& step : s.steps) {
        // An extended key has no character of its own, so its scan code is compared instead, with
        // the flag keeping the two kinds apart: Up is (72, true), while a plain H would be (72,
        // false).
        for (const Keystroke& k : step.keys)
            got.emplace_back(k.extended ? k.scan : k.first, k.extended);
    }
    const std::vector<std::pair<int, bool>> expected = {
        {'a', false}, {27, false},  {13, false},  {8, false},   {9, false},   {32, false},
        {72, true},   {68, true},   {3, false},   {44, true},   {200, false}, {'#', false},
        {'#', false}, {'A', false}, {' ', false}, {'b', false}, {'x', false}};
    EXPECT_EQ(got, expected);
}

TEST(ReplayTool, EndLineToneLogAndIndexedPng) {
    const std::string png = "/tmp/pobo-replay-test.png";
    const std::string tones = "/tmp/pobo-replay-test.csv";
    const ToolRun run = run_tool("idle\nkey 4\nidle\nkey Esc y\n",
                                 "--png " + png + " --tones " + tones + " --forenames ANNA,BEN");
    EXPECT_EQ(run.status, 0);
    const std::string last = run.out.substr(run.out.rfind("ended:"));
    // Searching backwards from position 0 can match just at the start, so this is a starts-with
    // test.
    EXPECT_EQ(last.rfind("ended: exit status 1 at ", 0), 0u) << run.out;

    std::ifstream log(tones);
    std::string first;
    std::getline(log, first);
    // The substring keeps the comma, so the whole of the frequency column is compared, not merely
    // its beginning.
    EXPECT_EQ(first.substr(first.find(',')), ",1200") << "the logo's first note";
    EXPECT_NE(first.find('.'), std::string::npos);
    // For a line such as "12.345,1200" the size is 11 and the point is at 2, which leaves 8
    // characters: three decimals and the five of ",1200".
    EXPECT_EQ(first.size() - first.find('.') - 1, 3u + 5u) << "3 decimals then ,1200";

    FILE* f = std::fopen(png.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_init_io(p, f);
    // Reads the chunks before the image data, which is enough for the colour type, depth and size
    // checked below.
    png_read_info(p, info);
    EXPECT_EQ(png_get_color_type(p, info), PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png_get_bit_depth(p, info), 8);
    // The run ended in text mode (the emergency exit never ran; the quit
    // closed the graphics): either way a screen was written.
    EXPECT_GT(png_get_image_width(p, info), 0u);
    // Frees both libpng structures but leaves the file open, so it is closed separately.
    png_destroy_read_struct(&p, &info, nullptr);
    std::fclose(f);
    std::remove(png.c_str());
    std::remove(tones.c_str());
}

TEST(ReplayTool, TextScreenIsWrittenAsUtf8) {
    // --text-at's writer: one, two and three bytes a character, the blank null as a space,
    // every row its 80 columns and a newline.
    TextScreen text;
    // These are code page 437 bytes. The expected text shows what each becomes: 0xE1 and 0xFF take
    // two bytes in UTF-8, 0x01 and 0xC4 take three, and the null becomes a plain space.
    const std::uint8_t row[] = {'A', 0x00, 0xE1, 0x01, 0xC4, 0xFF};
    // The offset of one row's width puts the sample in the second row, so a blank row before it
    // and blank rows after it are checked as well.
    std::copy(std::begin(row), std::end(row), text.cells.begin() + kTextColumns);
    const std::string written = text_screen_utf8(text);
    const std::string blank_row = std::string(kTextColumns, ' ') + "\n";
    // The padding counts cells, not bytes: the six cells fill 12 bytes of UTF-8, yet 80 - 6 = 74
    // spaces follow.
    const std::string second = "A \xC3\x9F\xE2\x98\xBA\xE2\x94\x80\xC2\xA0" +
                               std::string(kTextColumns - std::size(row), ' ') + "\n";
    std::string expected = blank_row + second;
    for (int r = 2; r < kTextRows; ++r) expected += blank_row;
    EXPECT_EQ(written, expected);
}

TEST(ReplayTool, WavHoldsTheWholeRunAt48kHz) {
    const std::string wav = "/tmp/pobo-replay-test.wav";
    const ToolRun run = run_tool("idle\nkey 3\nidle\n", "--wav " + wav);
    ASSERT_EQ(run.status, 0) << run.out;
    // The last " at " belongs to the end line; skipping its four characters leaves the number in
    // front, and stod stops at the unit after it.
    const std::string end = run.out.substr(run.out.rfind(" at ") + 4);
    const double end_ms = std::stod(end);
    std::ifstream in(wav, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    // 44 bytes is the length of a plain PCM WAV header. The fixed offsets read below depend on
    // this check, which is why it is fatal.
    ASSERT_GE(bytes.size(), 44u);
    // WAV numbers are little-endian. The top byte is widened to unsigned before its shift, since a
    // value of 128 or more shifted by 24 would not fit an int.
    auto u32 = [&](std::size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
               static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(u32(24), 48000u) << "sample rate";
    EXPECT_EQ(bytes[22], 1) << "mono";
    EXPECT_EQ(bytes[34], 16) << "bits per sample";
    // Two bytes a sample, one channel: 96,000 bytes after the header are one second.
    const double seconds = (bytes.size() - 44) / 2.0 / 48000.0;
    EXPECT_NEAR(seconds * 1000.0, end_ms, 1.0) << "the sound of the whole run";
    // The 3 key's rising glide is heard: the samples are not all silent.
    int loud = 0;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        // The cast brings back the sign before the size is taken: bytes 00 F0 make 0xF000, which
        // is -4096 and counts as loud, and not 61440.
        loud += std::abs(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8)) > 1000 ? 1 : 0;
    }
    // 4800 loud samples, a tenth of a second in total.
    EXPECT_GT(loud, 48000 / 10);
    std::remove(wav.c_str());
}

TEST(ReplayTool, BadForenamesAreRefused) {
    // In turn: a name of 13 letters, one more than allowed; a second comma, which makes a third
    // name even though it is empty; and a control character. The single quotes added below keep
    // the shell from splitting at the tab.
    for (const char* names : {"ABCDEFGHIJKLM,", "ANNA,BEN,", "AN\tNA,BEN"}) {
        SCOPED_TRACE(names);
        EXPECT_EQ(run_tool("", std::string("--forenames '") + names + "'").status, 2);
    }
}

// A fresh folder holding the script as "script"; a shell command in which
// {tool}, {dir} and {script} stand for the replay tool, the folder and the
// script. Gives the status and everything printed, and what the folder
// holds afterwards besides the script.
struct FolderRun {
    int status = -1;
    std::string out;
    // Hidden files count too, so a temporary file left under a dotted name shows up here.
    std::set<std::string> left;
    std::string old_png;  // a.png's content, when there is one
};

// Takes the command by value because the placeholders are replaced in place. The folder is emptied
// and removed before returning, so everything a test wants to know about it must be in the result.
FolderRun run_in_folder(const std::string& script, std::string command) {
    char dir[] = "/tmp/pobo-replay-case-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    const std::string folder = dir;
    const std::string script_path = folder + "/script";
    // The unnamed stream is destroyed at the end of this statement, so the script is complete on
    // disk before the command runs. Binary mode and the string's own length let NUL bytes through
    // unchanged.
    std::ofstream(script_path, std::ios::binary) << script;
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"{tool}", POBO_REPLAY_PATH},
          {"{dir}", folder},
          {"{script}", script_path}}) {
        // Each search starts again from the beginning, so this ends only if no value contains its
        // own placeholder.
        for (std::size_t at = command.find(name); at != std::string::npos;
             at = command.find(name)) {
            command.replace(at, name.size(), value);
        }
    }
    FolderRun run;
    // The parentheses make the redirection cover every command in a list, such as the ulimit and
    // the exec after it.
    FILE* pipe = popen(("(" + command + ") 2>&1").c_str(), "r");
    char buffer[4096];
    std::size_t n = 0;
    // Read in blocks with their lengths rather than as C strings, so that a NUL printed by the
    // tool would reach the test for raw bytes.
    while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    const int raw = pipe != nullptr ? pclose(pipe) : -1;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // This must come before the clean-up below deletes the file. When there is no a.png the stream
    // fails to open and the string stays empty.
    std::ifstream old(folder + "/a.png", std::ios::binary);
    run.old_png.assign(std::istreambuf_iterator<char>(old), {});
    if (DIR* d = opendir(dir)) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && name != "script") run.left.insert(name);
            std::remove((folder + "/" + name).c_str());
        }
        closedir(d);
    }
    rmdir(dir);
    return run;
}

// Every bad input gets one clear line and the status the contract gives (2
// for bad options and scripts, before anything runs; 1 when an output could
// not be written), never a run without end, a crash, raw control bytes on
// the terminal or a partial file; and a script whose idle is never reached
// ends at the time limit like any other.
TEST(ReplayTool, BadInputsAreAnsweredSoundly) {
    // The toy's start-up ends waiting for a key here; Enter's sky never waits
    // again, so the second idle is never reached.
    const FolderRun start = run_in_folder("idle\n", "{tool} {script}");
    // Used twice: to check how the plain run ended, and as the length to skip to reach its time.
    const std::string waits = "ended: waiting for a key at ";
    ASSERT_EQ(start.out.rfind(waits, 0), 0u) << start.out;
    char limit[64] = {};
    // Without --until, a run whose idle is not reached ends 60,000 ms after the last wait for a
    // key. With a start-up that ends at 12000.000 ms, say, the line must name 72000.000 ms.
    std::snprintf(limit, sizeof limit, "ended: time limit at %.3f ms",
                  std::stod(start.out.substr(waits.size())) + 60000.0);

    std::string ten_long_waits;
    for (int i = 0; i < 10; ++i) ten_long_waits += "wait 999999999999\n";
    // Each wait is exactly the longest one allowed, so the script is accepted; it is their sum of
    // ten days that meets the 24-hour limit while running.
    std::string ten_day_waits = "idle\n";
    for (int i = 0; i < 10; ++i) ten_day_waits += "wait 86400000\n";
    ten_day_waits += "key Enter\nidle\n";
    const std::string mash = "idle\nkey 3\nidle\n";

    struct Case {
        std::string what;
        std::string script;
        std::string command;
        int status;
        // Only a part of the output that must appear, so a case can leave out details such as the
        // temporary file's name.
        std::string says;
        // Empty unless a case says otherwise, so by default a case demands that the command leaves
        // no file at all.
        std::set<std::string> left = {};
    };
    // Sound takes 96 bytes per ms, and a WAV counts its size in 32 bits: 44,739,242 ms need
    // 4,294,967,232 bytes, and one more ms passes 2^32. A length known from --until is refused
    // with 2 before running; one that only the run reveals gives 1. In the ulimit cases exec puts
    // the tool in the shell's place, under the same limit. The script with a NUL gives its length,
    // 12, because a string built from the bare literal would stop at that byte.
    const Case cases[] = {
        {"idle never reached", "idle\nkey Enter\nidle\n", "{tool} {script}", 0, limit},
        {"idle never reached, named time", "idle\nkey Enter\nidle\n",
         "{tool} --until 70000 {script}", 0, "ended: time limit at 70000.000 ms"},
        {"days of waits end at 24 hours", ten_day_waits, "{tool} {script}", 0,
         "ended: time limit at 86400000.000 ms"},
        {"--until past int64", "idle\n",
         "{tool} --until 9223372036854775807 --png {dir}/a.png {script}", 2,
         "--until takes whole milliseconds from 0 to 86400000"},
        {"--until past 24 h", "idle\n", "{tool} --until 10000000000000 {script}", 2, "--until"},
        {"--until negative", "idle\n", "{tool} --until -5 {script}", 2, "--until"},
        {"--png-at past 24 h", "idle\n", "{tool} --png-at 86400001:{dir}/a.png {script}", 2,
         "MS:FILE"},
        {"--time past 32 bits", "idle\n", "{tool} --time 2147483648 {script}", 2, "--time"},
        // The helicopter's rotor seeds from time() seconds after the start.
        {"--time at the top wraps", "idle\nkey h\nwait 3000\nkey Esc n\n",
         "{tool} --time 2147483647 {script}", 0, "ended: "},
        {"wait past 24 h", ten_long_waits, "{tool} {script}", 2,
         "line 1: wait takes at most 86400000"},
        {"at past 24 h", "at 86400001\n", "{tool} {script}", 2, "line 1: at takes at most"},
        {"png to a full device", "idle\n", "{tool} --png /dev/full {script}", 1,
         "cannot write '/dev/full': No space left on device"},
        {"tones to a full device", mash, "{tool} --tones /dev/full {script}", 1,
         "cannot write '/dev/full'"},
        {"wav to a full device", mash, "{tool} --wav /dev/full {script}", 1,
         "cannot write '/dev/full'"},
        {"text to a full device", "idle\n", "{tool} --text-at 0:/dev/full {script}", 1,
         "cannot write '/dev/full'"},
        {"png over the size limit", "idle\n", "ulimit -f 1; exec {tool} --png {dir}/a.png {script}",
         1, "cannot write '"},
        {"wav over the size limit", mash, "ulimit -f 1; exec {tool} --wav {dir}/w.wav {script}", 1,
         "cannot write '"},
        {"tones and text over the size limit", mash,
         "ulimit -f 0; exec {tool} --tones {dir}/t.csv --text-at 0:{dir}/t.txt {script}", 1,
         "cannot write '"},
        {"an old file stays whole",
         "idle\n",
         "echo old > {dir}/a.png; ulimit -f 1; exec {tool} --png {dir}/a.png {script}",
         1,
         "cannot write '",
         {"a.png"}},
        {"a wav longer than the format holds", "idle\n",
         "{tool} --wav {dir}/w.wav --until 44739243 {script}", 2,
         "--wav holds at most 44739242 ms"},
        {"a run that grows longer than a wav holds", "idle\nat 50000000\nkey Enter\n",
         "{tool} --wav {dir}/w.wav {script}", 1, "longer than a WAV file holds"},
        {"a folder as script", "", "{tool} --png {dir}/a.png {dir}", 2, "it is a folder"},
        {"an endless device as script", "", "{tool} /dev/zero", 2, "a regular file, a pipe or -"},
        {"endless standard input", "", "{tool} - < /dev/zero", 2, "16 MiB"},
        {"a pipe as script", "idle\n", "cat {script} | {tool} /dev/stdin", 0,
         "ended: waiting for a key"},
        {"control bytes", "key \a\x1b[31m\n", "{tool} {script}", 2,
         "line 1: unknown key name '\\x07\\x1b[31m'"},
        {"a NUL byte", std::string("idle\njump\0x\n", 12), "{tool} {script}", 2,
         "line 2: unknown command 'jump\\x00x'"},
        {"a megabyte line", "key " + std::string(1 << 20, 'A') + "\n", "{tool} {script}", 2,
         "unknown key name '" + std::string(60, 'A') + "...'"},
        {"a byte-order mark", "\xEF\xBB\xBFidle\n", "{tool} {script}", 0,
         "ended: waiting for a key"},
        {"three forenames", "idle\n", "{tool} --forenames ANNA,BEN,CARL {script}", 2,
         "--forenames: at most two names, separated by a comma: 'ANNA,BEN,CARL'"},
        {"a long second forename", "idle\n", "{tool} --forenames ANNA,ABCDEFGHIJKLM {script}", 2,
         "--forenames: a forename has at most 12 characters: 'ABCDEFGHIJKLM'"},
        {"an empty --until", "idle\n", "{tool} --until '' {script}", 2,
         "--until takes whole milliseconds from 0 to 86400000 (24 hours), not ''"},
        {"an empty --time", "idle\n", "{tool} --time '' {script}", 2,
         "--time takes whole seconds from 0 to 2147483647, not ''"},
        {"an empty --png", "idle\n", "{tool} --png '' {script}", 2,
         "--png takes a file name, not ''"},
        {"an empty --tones", "idle\n", "{tool} --tones '' {script}", 2,
         "--tones takes a file name, not ''"},
        {"an empty --wav", "idle\n", "{tool} --wav '' {script}", 2,
         "--wav takes a file name, not ''"},
        {"4000 texts of one moment",
         "idle\n",
         "for i in $(seq 4000); do set -- \"$@\" --text-at 1000:{dir}/t.txt; done; "
         "exec {tool} \"$@\" {script}",
         0,
         "ended: waiting for a key",
         {"t.txt"}},
        {"501 different moments", "idle\n",
         "for i in $(seq 0 500); do set -- \"$@\" --png-at $i:{dir}/$i.png; done; "
         "exec {tool} \"$@\" {script}",
         2, "--png-at and --text-at ask for at most 500 different times together, not 501"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FolderRun run = run_in_folder(c.script, c.command);
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        EXPECT_EQ(run.left, c.left) << "no partial or temporary file is left";
        // The old content must survive a failed write, so the new picture can't have been written
        // over it directly.
        if (c.left.count("a.png") > 0) {
            EXPECT_EQ(run.old_png, "old\n");
        }
        // Holds for the megabyte key name as well, which the message must therefore shorten.
        EXPECT_LT(run.out.size(), 400u) << run.out;
        // Newline and printable ASCII are all that may appear, so odd bytes from a script have to
        // be shown as escapes such as \x07.
        for (const char ch : run.out) {
            EXPECT_TRUE(ch == '\n' || (ch >= ' ' && ch <= '~'))
                << "raw byte " << int(ch) << " in " << run.out;
        }
        // Status 2 stands for a refusal before the start, so there must be no end line.
        if (c.status == 2) {
            EXPECT_EQ(run.out.find("ended:"), std::string::npos) << "nothing ran";
        }
    }
}

// A replay stopped by a quit signal while it writes a long WAV leaves no
// hidden temporary file behind, and ends as the signal says.
TEST(ReplayTool, QuitSignalsRemoveTheTemporaryOutput) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        char dir[] = "/tmp/pobo-replay-signal-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        const std::string folder = dir;
        // Five hours of virtual time: gigabytes of sound, written for seconds.
        std::ofstream(folder + "/script") << "idle\nat 18000000\nkey Enter\n";
        const std::string wav = folder + "/long.wav";
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The test may run where a shell ignores SIGINT; the tool would keep that.
            for (const int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
            // Keeps what the child prints on standard output out of the test's own output.
            std::freopen("/dev/null", "w", stdout);
            // The path appears twice, as the program to start and as its argument 0. The list has
            // to end with a null pointer, and the cast gives it pointer type in a variadic call.
            execl(POBO_REPLAY_PATH, POBO_REPLAY_PATH, "--wav", wav.c_str(),
                  (folder + "/script").c_str(), static_cast<char*>(nullptr));
            // Reached only if the exec fails. _exit skips the exit handlers and buffered output
            // that the child copied from the test process.
            _exit(127);
        }
        // Waits for the hidden temporary file; the bound only guards against a hang.
        auto hidden_files = [&folder] {
            std::vector<std::string> names;
            if (DIR* d = opendir(folder.c_str())) {
                while (const dirent* e = readdir(d)) {
                    const std::string name = e->d_name;
                    // The temporary file sits beside its target, named with a dot, the target's
                    // name, another dot and a varying ending.
                    if (name.rfind(".long.wav.", 0) == 0) names.push_back(name);
                }
                closedir(d);
            }
            return names;
        };
        int raw = 0;
        bool exited = false;
        // 120,000 rounds of at least 1 ms each give the tool two minutes or more to begin writing.
        for (int i = 0; i < 120000 && hidden_files().empty(); ++i) {
            // With WNOHANG this returns 0 while the child runs and its pid once it has ended. The
            // child is then already reaped and its number may be reused, so the fatal check after
            // the loop must stop the test before kill.
            if (waitpid(pid, &raw, WNOHANG) == pid) {
                exited = true;
                break;
            }
            usleep(1000);
        }
        ASSERT_FALSE(exited) << "the run ended before it wrote, status " << raw;
        ASSERT_FALSE(hidden_files().empty()) << "no temporary file appeared";
        kill(pid, sig);
        // A blocking wait: the folder is looked at only once the child is gone and can no longer
        // create or remove files.
        ASSERT_EQ(waitpid(pid, &raw, 0), pid);
        // The child must die of the signal itself; an ordinary exit with a code such as 130 would
        // not pass.
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == sig) << "status " << raw;
        EXPECT_TRUE(hidden_files().empty()) << "the temporary file was left";
        std::remove(wav.c_str());
        std::remove((folder + "/script").c_str());
        // Removes leftovers after they have been reported, since rmdir succeeds only on an empty
        // folder.
        for (const std::string& name : hidden_files()) std::remove((folder + "/" + name).c_str());
        EXPECT_EQ(rmdir(dir), 0) << "nothing else is left";
    }
}

// Each moment asked for is kept once, and moments on an unchanged screen
// share one copy of it.
TEST(ReplayTool, SnapshotsShareUnchangedScreens) {
    ReplayOptions options;
    options.config = names("", "");
    // The same moment 4000 times over, then 100 different ones from 60,000 to 60,099 ms: 101
    // distinct moments, which is the count expected below.
    options.snapshot_ms.assign(4000, 500);
    for (std::int64_t ms = 60000; ms < 60100; ++ms) options.snapshot_ms.push_back(ms);
    // The key at 65,000 ms keeps the run going past the last moment asked for.
    const ReplayResult result = run_replay(parse_script("at 65000\nkey Esc\n"), options);
    ASSERT_EQ(result.snapshots.size(), 101u);
    // Compares addresses, not contents: two equal screens held separately would count as two.
    std::set<const Screen*> copies;
    for (const Snapshot& s : result.snapshots) copies.insert(s.screen.get());
    EXPECT_EQ(copies.size(), 2u) << "one for the moment at 500 ms, one for the quiet screen later";
}

// The WAV written a block at a time holds the very samples of the whole
// rendering; a sound longer than the format holds is refused unwritten.
TEST(ReplayTool, StreamedWavIsTheWholeRendering) {
    std::vector<audio::SpeakerEvent> events;
    for (int i = 0; i < 6000; ++i) {  // more events than the synthesiser holds at once
        // An event every quarter of a millisecond, the last at 1499.75 ms. Every third has the
        // value 0, the others run from 1193 to 1892, so sound and silence keep alternating across
        // block borders.
        events.push_back(
            {i * kMs / 4, static_cast<std::uint16_t>(i % 3 == 0 ? 0 : 1193 + i % 700)});
    }
    // Half a second beyond the last event, so the tail is compared too, and 123 ns more so that
    // the end doesn't fall on a sample, which lasts about 20,833 ns.
    const std::int64_t end_ns = 2000 * kMs + 123;
    const std::string whole = "/tmp/pobo-replay-whole.wav";
    ASSERT_TRUE(audio::write_wav(whole.c_str(), audio::render_events(events, end_ns), 48000));
    std::ifstream in(whole, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), {}};
    std::remove(whole.c_str());

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(audio::write_wav_stream(file, events, end_ns));
    // The file position serves as the size, which relies on the writer leaving it at the end of
    // the file.
    std::string streamed(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    ASSERT_EQ(std::fread(streamed.data(), 1, streamed.size(), file), streamed.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, some 192,000 bytes
    // of binary each, on a mismatch.
    EXPECT_TRUE(streamed == expected)
        << "streamed " << streamed.size() << " bytes, whole " << expected.size();

    // Back to position 0, so that a position still at 0 after the refused call shows that no byte
    // was written.
    std::rewind(file);
    // One millisecond more than the format can hold at this rate, the smallest whole-millisecond
    // length that must be refused.
    const std::int64_t too_long_ns = (audio::wav_longest_ms(48000) + 1) * kMs;
    EXPECT_FALSE(audio::write_wav_stream(file, events, too_long_ns));
    EXPECT_EQ(std::ftell(file), 0) << "nothing written";
    std::fclose(file);
}

}  // namespace
}  // namespace pobo::test
