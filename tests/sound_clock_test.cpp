// The live sound's timing, driven by a simulated sound device and a
// simulated program thread: when each speaker change is heard, against the
// real time its machine time stood for, and what the clock counts as late
// or lost.
//
// The simulated device plays buffer after buffer at a steady pace, each
// heard a fixed delay after the callback that was due to fill it; a
// callback that comes too late for that finds the stream run dry (the
// server played silence meanwhile) and everything after it is heard that
// much later. The simulated program thread wakes every millisecond, runs
// the machine up to host time (plus what the clock lets it run ahead) and
// hands over each change whose stamp is reached, as the desktop host does;
// its first sound holds the host clock until the clock is tied to the
// device (at most a second), and the device's thread is parked after a
// second of quiet.
#include "audio/sound_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "audio/edge_schedule.h"

namespace pobo::audio {
namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kTickNs = 100'000;  // the simulation's step
constexpr int kRateHz = 48000;
constexpr std::int64_t kBufferFrames = 256;
constexpr std::int64_t kServerNs = 2 * kMs;

std::int64_t buffer_ns() {
    return kBufferFrames * 1'000'000'000 / kRateHz;
}

// One sound of the script: a tone from a phrase's start, silent after.
struct Note {
    std::int64_t offset_ns = 0;  // from the phrase's start
    std::uint16_t divisor = 0;
};

// A phrase starts at a machine time, or at a key typed at a real time
// (its stamp is host time when the program reads the key).
struct Phrase {
    std::int64_t machine_start_ns = -1;
    std::int64_t key_real_ns = -1;
    std::vector<Note> notes;
};

// A little tune: four notes of 100 ms and a rest of 50 ms between, silent
// at the end.
std::vector<Note> tune() {
    std::vector<Note> notes;
    const std::uint16_t divisors[] = {4554, 3616, 3043, 2280};
    for (int i = 0; i < 4; ++i) {
        notes.push_back({i * 150 * kMs, divisors[i]});
        notes.push_back({i * 150 * kMs + 100 * kMs, 0});
    }
    return notes;
}

struct Device {
    std::int64_t open_at_ns = 20 * kMs;         // real time the device has opened
    std::int64_t first_callback_ns = 30 * kMs;  // after opening
    std::int64_t delay_ns = 10 * kMs;           // callback to its buffer heard
    double pace = 1.0;                          // the card's clock against real time
    // Extra delay of callback k (its thread woken late), real time.
    std::function<std::int64_t(std::int64_t k, std::int64_t real_ns)> late_by =
        [](std::int64_t, std::int64_t) { return std::int64_t{0}; };
    // The device is taken away at this real time, and opened again
    // reopen_after_ns later (-1: never).
    std::int64_t lost_at_ns = -1;
    std::int64_t reopen_after_ns = 40 * kMs;
};

struct Scenario {
    std::string name;
    Device device;
    std::vector<Phrase> phrases;
    std::int64_t end_ns = 3000 * kMs;
    // The program thread does nothing in these real times (a slow frame).
    std::int64_t stall_from_ns = -1;
    std::int64_t stall_until_ns = -1;
};

// What became of one change.
struct Heard {
    std::int64_t stamp_ns = 0;       // machine time
    std::int64_t stamp_real_ns = 0;  // real time its machine time stood for
    std::int64_t heard_ns = -1;      // real time it was heard
    std::size_t phrase = 0;
};

struct Outcome {
    std::vector<Heard> changes;
    SoundClockFigures figures{};
    std::int64_t clock_wait_ns = -1;
    bool device_came = false;
};

// The host clock as the desktop host keeps it (see HostClock).
struct SimHostClock {
    std::int64_t correction_ns = 0;
    std::int64_t last_ns = 0;
    bool held = false;
    std::int64_t held_since_ns = 0;
    std::int64_t now(std::int64_t real_ns) {
        if (!held) last_ns = std::max(last_ns, real_ns + correction_ns);
        return last_ns;
    }
};

struct Buffer {
    std::int64_t rendered_ns = 0;  // synthesiser time of its first sample
    std::int64_t heard_ns = 0;     // real time its first sample is heard
};

Outcome run(const Scenario& s) {
    SoundClock clock;
    SimHostClock host;
    Outcome out;
    std::deque<std::size_t> queue;  // changes handed over, not yet placed
    std::vector<std::int64_t> placed_ns;
    std::vector<Buffer> buffers;

    struct Change {
        std::size_t phrase = 0;
        Note note{};
    };
    std::vector<Change> script;
    for (std::size_t p = 0; p < s.phrases.size(); ++p) {
        for (const Note& n : s.phrases[p].notes) script.push_back({p, n});
    }
    std::vector<std::int64_t> phrase_base(s.phrases.size(), -1);
    for (std::size_t p = 0; p < s.phrases.size(); ++p) {
        phrase_base[p] = s.phrases[p].machine_start_ns;
    }
    out.changes.resize(script.size());
    placed_ns.assign(script.size(), -1);

    // The device.
    bool open = false;
    bool parked = false;
    bool lost = false;
    bool lost_once = false;
    std::int64_t open_at_ns = s.device.open_at_ns;
    std::int64_t next_callback_ns = -1;  // nominal real time of the next callback
    std::int64_t next_heard_ns = -1;     // when the next buffer is heard, if in time
    std::int64_t callback_index = 0;
    std::int64_t sample_index = 0;
    const std::int64_t period_ns = static_cast<std::int64_t>(buffer_ns() / s.device.pace);

    // The program thread.
    std::size_t next_change = 0;
    bool sounded = false;
    bool awaited = false;

    for (std::int64_t real = 0; real <= s.end_ns; real += kTickNs) {
        // --- the device's thread
        if (!open && !lost && real >= open_at_ns) {
            open = true;
            clock.device_opened(real);
            next_callback_ns = real + s.device.first_callback_ns;
            next_heard_ns = -1;
        }
        if (open && s.device.lost_at_ns >= 0 && real >= s.device.lost_at_ns && !lost_once) {
            open = false;
            lost = true;
            lost_once = true;
            parked = false;
            clock.device_closed();
            open_at_ns = real + s.device.reopen_after_ns;
        }
        if (lost && real >= open_at_ns) {
            lost = false;
            open = true;
            clock.device_opened(real);
            next_callback_ns = real + s.device.first_callback_ns;
            next_heard_ns = -1;
        }
        const std::int64_t due_ns =
            next_callback_ns + s.device.late_by(callback_index, next_callback_ns);
        if (open && !parked && real >= due_ns) {
            // At its own time, or now when its thread was parked.
            const std::int64_t callback_ns = real - due_ns < kTickNs ? due_ns : real;
            const std::int64_t rendered_ns = sample_index_to_ns_ceil(sample_index, kRateHz);
            clock.begin_callback(callback_ns, rendered_ns, buffer_ns(), host.correction_ns);
            host.correction_ns = clock.correction_ns();
            while (!queue.empty()) {
                const std::size_t i = queue.front();
                queue.pop_front();
                placed_ns[i] =
                    clock.place(SpeakerEvent{out.changes[i].stamp_ns, script[i].note.divisor});
                // The real time its stamp stands for, by the host clock's
                // correction once it is placed (a device's first change
                // ties the clock to it).
                out.changes[i].stamp_real_ns = out.changes[i].stamp_ns - clock.correction_ns();
            }
            host.correction_ns = clock.correction_ns();
            clock.end_callback();
            // Heard a device delay after the callback that was due, or, run
            // dry (the server needs kServerNs to pass a buffer on), as soon
            // as the server can; it then asks again at once until it is a
            // device delay ahead.
            const std::int64_t heard_ns = next_heard_ns < 0
                                              ? callback_ns + s.device.delay_ns
                                              : std::max(next_heard_ns, callback_ns + kServerNs);
            buffers.push_back({rendered_ns, heard_ns});
            next_heard_ns = heard_ns + period_ns;
            next_callback_ns = next_heard_ns - s.device.delay_ns;
            sample_index += kBufferFrames;
            ++callback_index;
        }

        // --- the program thread, every millisecond
        if (real % kMs != 0) continue;
        if (real >= s.stall_from_ns && real < s.stall_until_ns) continue;
        if (host.held) {
            const bool waiting = !clock.tied() && real - host.held_since_ns < 1000 * kMs;
            if (waiting) continue;
            out.clock_wait_ns = real - host.held_since_ns;
            out.device_came = clock.tied();
            host.held = false;
            if (!out.device_came) host.correction_ns -= out.clock_wait_ns;
        }
        std::int64_t now = host.now(real);
        while (next_change < script.size()) {
            const Change& c = script[next_change];
            const Phrase& phrase = s.phrases[c.phrase];
            if (phrase_base[c.phrase] < 0) {
                if (real < phrase.key_real_ns) break;
                phrase_base[c.phrase] = now;  // the key is read now
            }
            const std::int64_t stamp = phrase_base[c.phrase] + c.note.offset_ns;
            if (stamp > now + (open ? clock.run_ahead_ns(now) : 0)) break;
            out.changes[next_change].stamp_ns = stamp;
            out.changes[next_change].phrase = c.phrase;
            clock.note_change(stamp, c.note.divisor);
            if (sounded || c.note.divisor != 0) {
                sounded = true;
                queue.push_back(next_change);
                parked = false;  // a change lets a parked thread go on
            }
            ++next_change;
            if (!awaited && sounded && !clock.tied()) {
                // The first sound waits for the device.
                awaited = true;
                host.now(real);
                host.held = true;
                host.held_since_ns = real;
                break;
            }
        }
        if (open && !parked && host.now(real) >= clock.rest_due_ns()) parked = true;
    }

    // Where each change was rendered, when that was heard.
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (placed_ns[i] < 0) continue;
        const auto after =
            std::upper_bound(buffers.begin(), buffers.end(), placed_ns[i],
                             [](std::int64_t t, const Buffer& b) { return t < b.rendered_ns; });
        if (after == buffers.begin() || after == buffers.end()) continue;
        const Buffer& b = *(after - 1);
        out.changes[i].heard_ns = b.heard_ns + (placed_ns[i] - b.rendered_ns);
    }
    out.figures = clock.figures();
    return out;
}

Phrase key_at(std::int64_t real_ns) {
    return Phrase{-1, real_ns, {{0, 2711}, {100 * kMs, 0}}};
}
Phrase start_up_tune() {
    return Phrase{100 * kMs, -1, tune()};
}

// A thread woken late now and then: 0-3 ms, from a fixed sequence.
std::int64_t jitter(std::int64_t k, std::int64_t) {
    return static_cast<std::int64_t>((k * 7919) % 31) * 100'000;
}

// What a scenario must give. Latency is from the real time a change's
// stamp stood for to the real time it was heard; the rhythm is each
// change's distance from the one before in its phrase, heard against
// stamped.
struct Expected {
    std::uint64_t late_events = 0;
    std::uint64_t resyncs = 0;
    std::int64_t lost_min_ns = 0;
    std::int64_t lost_max_ns = 0;
    std::int64_t latency_min_ns = 0;
    std::int64_t latency_max_ns = 0;
    int rhythm_breaks = 0;                 // distances off by more than kRhythmToleranceNs...
    std::int64_t rhythm_error_max_ns = 0;  // ...and by at most this
};

// Within a tenth of a millisecond a rhythm is kept (a card 500 ppm off the
// system clock stretches 100 ms by 50 us).
constexpr std::int64_t kRhythmToleranceNs = 100'000;
// One buffer and the safety: how far a change may sound from its time.
std::int64_t lead_ns() {
    return buffer_ns() + SoundClock::kSafetyNs;
}

struct Case {
    Scenario scenario;
    Expected expected;
};

std::vector<Case> cases() {
    const std::int64_t delay = Device{}.delay_ns;
    // In time: heard one device delay after its time, give or take a lead
    // (a phrase plays as soon as the device can).
    Expected in_time;
    in_time.latency_min_ns = delay - lead_ns();
    in_time.latency_max_ns = delay + lead_ns();
    in_time.rhythm_error_max_ns = kRhythmToleranceNs;
    std::vector<Case> list;

    list.push_back({{"steady", Device{}, {start_up_tune(), key_at(1000 * kMs)}}, in_time});

    Device jittered;
    jittered.late_by = jitter;
    list.push_back({{"jittered", jittered, {start_up_tune(), key_at(1000 * kMs)}}, in_time});

    // The program's clock waits for the device (see the wait's own test).
    Device late_first;
    late_first.first_callback_ns = 600 * kMs;
    list.push_back({{"late first callback", late_first, {start_up_tune()}}, in_time});

    // Every sixth callback comes 11 ms late, past the server's 10 ms: the
    // stream runs dry by 3 ms each time, 9 % of real time. The samples are
    // written off a catch-up window at a time, so the tune goes on in real
    // time within what one window loses.
    Device dry;
    dry.late_by = [](std::int64_t k, std::int64_t) { return k % 6 == 5 ? 11 * kMs : 0; };
    Expected dry_expected = in_time;
    dry_expected.lost_min_ns = 100 * kMs;
    dry_expected.lost_max_ns = 400 * kMs;
    dry_expected.latency_max_ns = delay + lead_ns() + 10 * kMs;
    dry_expected.rhythm_breaks = -1;  // any number
    dry_expected.rhythm_error_max_ns = 10 * kMs;
    list.push_back({{"dry spells", dry, {start_up_tune(), key_at(1000 * kMs)}}, dry_expected});

    // Parked after a second of quiet: the first callback after it finds
    // the stream long dry, host time goes on from where it was, and the key
    // sounds as soon as the device can, whole.
    Expected quiet_expected = in_time;
    quiet_expected.resyncs = 1;
    quiet_expected.latency_min_ns = 0;
    list.push_back({{"long quiet", Device{}, {start_up_tune(), key_at(10'000 * kMs)}, 11'000 * kMs},
                    quiet_expected});

    // Lost in the third note, open again 70 ms later: the sound in between
    // is lost, the rest of the tune is tied to the new device, its next
    // phrase start playing as soon as it can.
    Device reopened;
    reopened.lost_at_ns = 420 * kMs;
    Expected reopened_expected = in_time;
    reopened_expected.rhythm_breaks = 2;
    reopened_expected.rhythm_error_max_ns = lead_ns();
    list.push_back({{"device lost and reopened", reopened, {start_up_tune(), key_at(1000 * kMs)}},
                    reopened_expected});

    // The program thread stalls 40 ms: the change due in it is late, and
    // the tune moves on with it, keeping its rhythm after it.
    Expected behind_expected = in_time;
    behind_expected.late_events = 1;
    behind_expected.latency_max_ns = delay + SoundClock::kMaxMarginNs + lead_ns();
    behind_expected.rhythm_breaks = 1;
    behind_expected.rhythm_error_max_ns = 40 * kMs;
    list.push_back({{"machine behind",
                     Device{},
                     {start_up_tune(), key_at(1000 * kMs)},
                     3000 * kMs,
                     340 * kMs,
                     380 * kMs},
                    behind_expected});

    // Cards whose clock is off the system's: host time follows a fast one;
    // a slow one's shortfall is written off.
    Device fast;
    fast.pace = 1.0005;
    list.push_back({{"card 500 ppm fast", fast, {start_up_tune(), key_at(1000 * kMs)}}, in_time});
    Device slow;
    slow.pace = 0.9995;
    Expected slow_expected = in_time;
    slow_expected.lost_max_ns = 2 * kMs;
    list.push_back(
        {{"card 500 ppm slow", slow, {start_up_tune(), key_at(1000 * kMs)}}, slow_expected});
    return list;
}

TEST(SoundClock, EachChangeSoundsInTimeAndTheFiguresSayWhatWasLateOrLost) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.scenario.name);
        const Outcome o = run(c.scenario);
        const Expected& e = c.expected;
        int breaks = 0;
        for (std::size_t i = 0; i < o.changes.size(); ++i) {
            const Heard& h = o.changes[i];
            SCOPED_TRACE("change " + std::to_string(i));
            ASSERT_GE(h.heard_ns, 0) << "never heard";
            EXPECT_GE(h.heard_ns - h.stamp_real_ns, e.latency_min_ns);
            EXPECT_LE(h.heard_ns - h.stamp_real_ns, e.latency_max_ns);
            if (i == 0 || o.changes[i - 1].phrase != h.phrase) continue;
            const Heard& before = o.changes[i - 1];
            const std::int64_t error =
                std::llabs((h.heard_ns - before.heard_ns) - (h.stamp_ns - before.stamp_ns));
            EXPECT_LE(error, e.rhythm_error_max_ns);
            if (error > kRhythmToleranceNs) ++breaks;
        }
        if (e.rhythm_breaks >= 0) {
            EXPECT_EQ(breaks, e.rhythm_breaks);
        }
        EXPECT_EQ(o.figures.events, o.changes.size());
        EXPECT_EQ(o.figures.late_events, e.late_events);
        EXPECT_EQ(o.figures.resyncs, e.resyncs);
        EXPECT_GE(o.figures.lost_ns, e.lost_min_ns);
        EXPECT_LE(o.figures.lost_ns, e.lost_max_ns);
    }
}

// The program's clock stands still from the first sound until the device
// takes it, at most a second; a device that came ties host time back to the
// sound's stamp, so the tune starts whole.
TEST(SoundClock, TheFirstSoundWaitsForTheDeviceAndNoLonger) {
    struct WaitCase {
        const char* name;
        std::int64_t open_at_ns;
        std::int64_t first_callback_ns;
        bool came;
        std::int64_t wait_min_ns;
        std::int64_t wait_max_ns;
    };
    const WaitCase table[] = {
        // Open and calling back when the tune is due: a buffer at most.
        {"ready", 20 * kMs, 30 * kMs, true, 0, buffer_ns() + kMs},
        // The tune is due at 100 ms, the first callback comes at 620 ms.
        {"late first callback", 20 * kMs, 600 * kMs, true, 520 * kMs, 521 * kMs},
        {"no device", 60'000 * kMs, 0, false, 1000 * kMs, 1001 * kMs},
    };
    for (const WaitCase& w : table) {
        SCOPED_TRACE(w.name);
        Device device;
        device.open_at_ns = w.open_at_ns;
        device.first_callback_ns = w.first_callback_ns;
        const Outcome o = run({w.name, device, {start_up_tune()}, 2000 * kMs});
        EXPECT_EQ(o.device_came, w.came);
        EXPECT_GE(o.clock_wait_ns, w.wait_min_ns);
        EXPECT_LE(o.clock_wait_ns, w.wait_max_ns);
        if (w.came) {
            // Host time stepped back by the wait (the machine stood still).
            EXPECT_LE(std::llabs(o.figures.worst_step_back_ns - o.clock_wait_ns), kMs);
            EXPECT_EQ(o.figures.late_events, 0u);
        } else {
            EXPECT_EQ(o.figures.callbacks, 0u);
        }
    }
}

// The report's first line carries the driver and the rate (the fault tests
// read them); a wait that ended without the device says so.
TEST(SoundClock, ReportSaysTheDeviceAndTheWait) {
    SoundReport report;
    report.driver = "disk";
    report.rate_hz = 48000;
    report.buffer_frames = 256;
    report.clock_wait_ns = 1000 * kMs;
    report.clock_wait_ended = false;
    report.clock.late_events = 3;
    report.clock.lost_ns = 18 * kMs;
    const std::string text = format_sound_report(report);
    EXPECT_EQ(text.rfind("audio: driver disk, 48000 Hz, 256 frames (5.33 ms)", 0), 0u) << text;
    EXPECT_NE(text.find("waited 1000.0 ms for the device, which did not come"), std::string::npos);
    EXPECT_NE(text.find("18.0 ms of samples lost"), std::string::npos);
    EXPECT_NE(text.find("late 3 "), std::string::npos);
    EXPECT_NE(text.find("\naudio: margin "), std::string::npos);
}

}  // namespace
}  // namespace pobo::audio
