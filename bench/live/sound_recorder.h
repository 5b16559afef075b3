// The live benchmark's ears: everything a PulseAudio sink plays, read from
// its monitor, and a reference client that plays a click on a key into the
// same sink.
#pragma once

#include <X11/Xlib.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "live/x_session.h"

namespace pobo::live {

constexpr int kRateHz = 48000;
// Frames per read of the monitor: 1 ms, the recording's finest timing.
constexpr std::size_t kChunkFrames = 48;
// A sample this loud (-40 dBFS) is sound; the toy peaks at -18 dBFS at its
// default volume, and the sink plays digital silence otherwise.
constexpr float kSoundLevel = 0.01f;
// A read this much later than the recording's anchor is either a busy
// moment or a gap in the recording; a gap stays, a busy moment does not
// outlast kGapHoldMs. On an idle PipeWire or PulseAudio null sink reads come
// at most 12 ms late (30 ms under load, 85 ms once in a busy run), and every
// stall was caught up within its own length.
constexpr double kGapMs = 5;
constexpr double kGapHoldMs = 500;
// The reference client's buffer: the toy's own (256 frames at 48 kHz).
constexpr std::size_t kReferenceFrames = 256;

// Everything the sink plays, read from its monitor on a thread of its own.
// Sample n was played at offset + n / rate, where offset is the least of
// (the moment a read returned - the samples read by then / rate) so far:
// a read can only return late, never early, so the least is the truest.
// That holds while the recording is continuous. Where the monitor skipped
// samples (a sink suspended, an overrun), every later read is late by the
// gap, for good; a read late only because the machine was busy catches up
// within the stall. So reads late by more than kGapMs for longer than
// kGapHoldMs of the reader's own time start a new segment, anchored by its
// own least, and the figures count them (none in a continuous recording).
class Recorder {
public:
    explicit Recorder(const std::string& monitor) {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRateHz, 1};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(kChunkFrames * sizeof(float));
        attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
        int error = 0;
        stream_ = pa_simple_new(nullptr, "bench_live_latency", PA_STREAM_RECORD, monitor.c_str(),
                                "monitor", &spec, nullptr, &attr, &error);
        if (stream_ == nullptr) fail("cannot record " + monitor + ": " + pa_strerror(error));
        thread_ = std::thread([this] { record(); });
    }
    ~Recorder() {
        stop_ = true;
        thread_.join();
        pa_simple_free(stream_);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Gaps found in the recording so far (each re-anchored).
    std::size_t gaps() {
        std::lock_guard<std::mutex> lock(mutex_);
        return segments_.empty() ? 0 : segments_.size() - 1;
    }

    // The moment of the first sound after `from` (waiting for the recording
    // to get there), or nothing within timeout_ms.
    std::optional<Clock::time_point> sound_after(Clock::time_point from, double timeout_ms) {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                for (std::size_t n = index_at(from); n < settled(); ++n) {
                    if (std::fabs(samples_[n]) > kSoundLevel) return time_of(n);
                    if (ms_between(from, time_of(n)) > timeout_ms) return std::nullopt;
                }
            }
            if (ms_between(from, Clock::now()) > timeout_ms + 2'000) return std::nullopt;
            sleep_ms(2);
        }
    }
    // Waits until the sink has been silent for quiet_ms (at most timeout_ms).
    void wait_quiet(double quiet_ms, double timeout_ms) {
        const auto start = Clock::now();
        while (ms_between(start, Clock::now()) < timeout_ms) {
            sleep_ms(20);
            std::lock_guard<std::mutex> lock(mutex_);
            const std::size_t span = static_cast<std::size_t>(quiet_ms * kRateHz / 1000);
            if (samples_.size() < span) continue;
            if (std::none_of(samples_.end() - static_cast<std::ptrdiff_t>(span), samples_.end(),
                             [](float v) { return std::fabs(v) > kSoundLevel; }))
                return;
        }
    }
    // The samples from `from` for ms, and the moment of the first of them.
    std::vector<float> take(Clock::time_point from, double ms, Clock::time_point& first) {
        const auto until = from + std::chrono::microseconds(static_cast<std::int64_t>(ms * 1000));
        while (recorded_until() < until) sleep_ms(20);
        std::lock_guard<std::mutex> lock(mutex_);
        const std::size_t begin = index_at(from);
        const std::size_t end = std::min(settled(), index_at(until));
        first = time_of(begin);
        return std::vector<float>(samples_.begin() + static_cast<std::ptrdiff_t>(begin),
                                  samples_.begin() + static_cast<std::ptrdiff_t>(end));
    }

private:
    // The part of the recording from sample `first` on, played at
    // offset + n / rate.
    struct Segment {
        std::size_t first = 0;
        Clock::time_point offset{};
    };

    void record() {
        std::vector<float> chunk(kChunkFrames);
        while (!stop_) {
            int error = 0;
            if (pa_simple_read(stream_, chunk.data(), chunk.size() * sizeof(float), &error) < 0) {
                std::fprintf(stderr, "bench_live_latency: recording ended: %s\n",
                             pa_strerror(error));
                return;
            }
            const auto now = Clock::now();
            std::lock_guard<std::mutex> lock(mutex_);
            const std::size_t first = samples_.size();
            samples_.insert(samples_.end(), chunk.begin(), chunk.end());
            anchor(first, now - duration_of(samples_.size()), now);
        }
    }
    // One read's anchor (`offset`: when sample 0 would have played had the
    // read of samples from `first` returned at once, at `now`).
    void anchor(std::size_t first, Clock::time_point offset, Clock::time_point now) {
        if (segments_.empty()) {
            segments_.push_back({first, offset});
            return;
        }
        Segment& current = segments_.back();
        if (ms_between(current.offset, offset) <= kGapMs) {
            current.offset = std::min(current.offset, offset);
            late_since_.reset();
            return;
        }
        if (!late_since_) {
            late_since_ = now;
            late_run_ = {first, offset};
            return;
        }
        late_run_.offset = std::min(late_run_.offset, offset);
        if (ms_between(*late_since_, now) < kGapHoldMs) return;
        segments_.push_back(late_run_);  // a gap at late_run_.first
        late_since_.reset();
    }
    static std::chrono::nanoseconds duration_of(std::size_t n) {
        return std::chrono::nanoseconds(static_cast<std::int64_t>(n) * 1'000'000'000 / kRateHz);
    }
    const Segment& segment_of(std::size_t n) const {
        auto after = std::upper_bound(segments_.begin(), segments_.end(), n,
                                      [](std::size_t v, const Segment& s) { return v < s.first; });
        return *std::prev(after);
    }
    Clock::time_point time_of(std::size_t n) const { return segment_of(n).offset + duration_of(n); }
    // The sample playing at `at` (in a gap, the first after it).
    std::size_t index_at(Clock::time_point at) const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < segments_.size(); ++i) {
            const Segment& segment = segments_[i];
            const auto start = segment.offset + duration_of(segment.first);
            if (at < start) break;
            const std::int64_t since_ns =
                std::chrono::duration_cast<std::chrono::nanoseconds>(at - start).count();
            n = segment.first + static_cast<std::size_t>(since_ns * kRateHz / 1'000'000'000);
            if (i + 1 < segments_.size()) n = std::min(n, segments_[i + 1].first);
        }
        return n;
    }
    // The samples whose time is settled: not those of a run of late reads
    // that may yet turn out to follow a gap.
    std::size_t settled() const { return late_since_ ? late_run_.first : samples_.size(); }
    Clock::time_point recorded_until() {
        std::lock_guard<std::mutex> lock(mutex_);
        return segments_.empty() ? Clock::time_point{} : time_of(settled());
    }

    pa_simple* stream_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<float> samples_;
    std::vector<Segment> segments_;
    // Reads late by more than kGapMs since then (a gap if it lasts), from
    // the segment it would start.
    std::optional<Clock::time_point> late_since_;
    Segment late_run_;
};

// What a plain client does: an X window of its own takes the key, and a
// click goes into a playback stream of the sink with the toy's buffer
// (256 frames), written block by block as the toy's sound device does.
class ReferenceClient {
public:
    ReferenceClient() {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) fail("no second X connection");
        const int screen = DefaultScreen(display_);
        window_ =
            XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0,
                                static_cast<unsigned>(DisplayWidth(display_, screen)),
                                static_cast<unsigned>(DisplayHeight(display_, screen)), 0, 0, 0);
        XSelectInput(display_, window_, KeyPressMask);
        XMapRaised(display_, window_);
        XSync(display_, False);
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRateHz, 1};
        pa_buffer_attr attr{};
        attr.maxlength = attr.prebuf = attr.minreq = attr.fragsize = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(kReferenceFrames * sizeof(float));
        int error = 0;
        stream_ = pa_simple_new(nullptr, "bench reference", PA_STREAM_PLAYBACK, nullptr, "click",
                                &spec, nullptr, &attr, &error);
        if (stream_ == nullptr) fail(std::string("no playback stream: ") + pa_strerror(error));
        writer_ = std::thread([this] { play(); });
        sleep_ms(300);  // mapped and playing
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    ~ReferenceClient() {
        stop_ = true;
        writer_.join();
        pa_simple_free(stream_);
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    ReferenceClient(const ReferenceClient&) = delete;
    ReferenceClient& operator=(const ReferenceClient&) = delete;

    // Takes the next key press and starts a click (30 ms, 1 kHz, -18 dBFS).
    bool click_on_key(double timeout_ms) {
        const auto start = Clock::now();
        while (ms_between(start, Clock::now()) < timeout_ms) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == KeyPress) {
                    click_frames_ = kRateHz * 30 / 1000;
                    return true;
                }
            }
            sleep_ms(0.1);
        }
        return false;
    }

private:
    void play() {
        std::vector<float> block(kReferenceFrames);
        while (!stop_) {
            int left = click_frames_.exchange(0);
            for (std::size_t i = 0; i < block.size(); ++i, --left) {
                block[i] = left > 0 ? ((left / 24) % 2 == 0 ? 0.125f : -0.125f) : 0.0f;
            }
            if (left > 0) click_frames_ += left;
            int error = 0;
            if (pa_simple_write(stream_, block.data(), block.size() * sizeof(float), &error) < 0)
                return;
        }
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    pa_simple* stream_ = nullptr;
    std::thread writer_;
    std::atomic<bool> stop_{false};
    std::atomic<int> click_frames_{0};
};

struct Tone {
    double ms = 0;
    double hz = 0;
};

// pobo-replay's --tones file: "ms,hz" lines.
std::vector<Tone> read_tones(const std::string& path);

}  // namespace pobo::live
