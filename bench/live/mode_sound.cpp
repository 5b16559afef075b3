#include <random>

#include "live/figures.h"
#include "live/modes.h"
#include "live/sound_recorder.h"

namespace pobo::live {

namespace {

// The start-up tune as heard: its first sound against the logo's first
// frame, then each change of pitch against the tune's own rhythm (the
// program's times from pobo-replay, counted from the first note). A change
// is found where the square wave's periods (between rising zero crossings)
// match the new pitch three times running; it is timed to the start of the
// first of them, so within one period (at most 1.6 ms here).
void print_tune(Recorder& recorder, Clock::time_point exec, Clock::time_point logo,
                const std::vector<Tone>& tones) {
    Clock::time_point first{};
    const std::vector<float> sound =
        recorder.take(exec, tones.back().ms - tones.front().ms + 4'000, first);
    std::size_t onset = 0;
    while (onset < sound.size() && std::fabs(sound[onset]) <= kSoundLevel) ++onset;
    if (onset == sound.size()) {
        std::printf("start-up tune: not heard\n");
        return;
    }
    const auto ms_of = [&](double n) { return n * 1000.0 / kRateHz; };
    const double onset_ms = ms_of(static_cast<double>(onset));
    std::printf(
        "start-up tune: first note heard %.1f ms after exec, %.1f ms after the logo's first "
        "frame (the program plays it %.1f ms after its time starts)\n",
        ms_between(exec, first) + onset_ms, ms_between(logo, first) + onset_ms, tones.front().ms);
    std::vector<double> crossings;  // rising zero crossings, in samples
    for (std::size_t n = onset + 1; n < sound.size(); ++n) {
        if (sound[n - 1] < 0 && sound[n] >= 0) {
            crossings.push_back(static_cast<double>(n - 1) +
                                sound[n - 1] / (sound[n - 1] - sound[n]));
        }
    }
    std::size_t j = 1;
    double worst_ms = 0;
    for (std::size_t i = 1; i < tones.size(); ++i) {
        const double expected_ms = tones[i].ms - tones.front().ms;
        double heard_ms = -1;
        if (tones[i].hz == 0) {
            std::size_t last = sound.size();
            while (last > onset && std::fabs(sound[last - 1]) <= kSoundLevel) --last;
            heard_ms = ms_of(static_cast<double>(last)) - onset_ms;
        } else {
            const double old_period = kRateHz / tones[i - 1].hz;
            const double new_period = kRateHz / tones[i].hz;
            const auto is_new = [&](std::size_t k) {
                const double period = crossings[k] - crossings[k - 1];
                return std::fabs(period - new_period) < std::fabs(period - old_period);
            };
            for (; j + 2 < crossings.size(); ++j) {
                if (is_new(j) && is_new(j + 1) && is_new(j + 2)) {
                    heard_ms = ms_of(crossings[j - 1]) - onset_ms;
                    j += 3;
                    break;
                }
            }
        }
        if (heard_ms < 0) {
            std::printf("  change %2zu to %4.0f Hz at +%7.1f ms: not heard\n", i, tones[i].hz,
                        expected_ms);
            continue;
        }
        worst_ms = std::max(worst_ms, heard_ms - expected_ms);
        std::printf("  change %2zu to %4.0f Hz: due +%7.1f ms, heard +%7.1f ms, late %+5.1f ms\n",
                    i, tones[i].hz, expected_ms, heard_ms, heard_ms - expected_ms);
    }
    std::printf(
        "start-up tune: latest change %.1f ms after its time in the tune   target <= 5 ms\n",
        worst_ms);
}

// Key to sound: n keys at the piano, each after quiet_ms of silence (and
// a little more, at random: any phase of the device's buffer); pressed
// counts the piano keys pressed so far.
std::vector<double> piano_keys(Session& session, Keyboard& keyboard, Recorder& recorder, int n,
                               double quiet_ms, std::mt19937& random, int& pressed) {
    std::uniform_real_distribution<double> jitter_ms(0, 20);
    std::vector<double> latencies;
    for (int i = 0; i < n; ++i) {
        // Never the same key twice, across both series too (after an odd
        // number of keys the next series began with the last key again,
        // and it was not heard).
        const KeySym key = pressed++ % 2 == 0 ? XK_s : XK_d;
        recorder.wait_quiet(quiet_ms, quiet_ms + 5'000);
        sleep_ms(jitter_ms(random));
        if (!session.toy.alive()) fail("the toy ended early");
        const auto pressed = keyboard.press(key);
        const auto heard = recorder.sound_after(pressed, 500);
        keyboard.release(key);
        if (heard) latencies.push_back(ms_between(pressed, *heard));
    }
    return latencies;
}

}  // namespace

void sound_run(Display* display, ScreenGrab& screen, const std::vector<std::string>& command,
               const std::string& monitor, const std::string& tones_path, int keys,
               int quiet_keys) {
    const std::vector<Tone> tones = read_tones(tones_path);
    Keyboard keyboard(display);
    std::mt19937 random(20240613);
    Recorder recorder(monitor);
    sleep_ms(500);

    {
        ReferenceClient reference;
        std::uniform_real_distribution<double> jitter_ms(0, 20);
        std::vector<double> latencies;
        for (int i = 0; i < keys; ++i) {
            recorder.wait_quiet(200, 5'000);
            sleep_ms(jitter_ms(random));
            const auto pressed = keyboard.press(XK_s);
            if (!reference.click_on_key(1'000)) fail("the reference client took no key");
            const auto heard = recorder.sound_after(pressed, 500);
            keyboard.release(XK_s);
            if (heard) latencies.push_back(ms_between(pressed, *heard));
        }
        print_latencies("reference client: key to sound", latencies,
                        " (256-frame stream, a click on the key)");
    }
    // The reference's last click ends before the toy starts: on PipeWire it
    // still played at exec, and the tune was timed from it.
    recorder.wait_quiet(200, 5'000);

    WindowKeeper keeper(display);
    Toy toy(command);
    Session session{screen, toy, keeper};
    const auto logo = print_logo_shown(session);
    print_tune(recorder, toy.exec_time, logo, tones);

    keyboard.tap(XK_comma);  // the information screen; the greeting follows
    wait_still(session, 1'500, 20'000);
    keyboard.tap(XK_p);  // the piano plays a first tone on entering
    sleep_ms(500);
    int pressed = 0;
    const auto open = piano_keys(session, keyboard, recorder, keys, 300, random, pressed);
    print_latencies("piano: key to sound, device busy", open, " (300 ms of quiet before each)");
    const auto quiet = piano_keys(session, keyboard, recorder, quiet_keys, 10'000, random, pressed);
    print_latencies("piano: key to sound after 10 s of quiet", quiet, "");
    keyboard.tap(XK_Escape);
    sleep_ms(500);
    toy.terminate();
    std::printf("recording: %zu gaps in the sink monitor's stream (each timed on its own)\n",
                recorder.gaps());
}

}  // namespace pobo::live
