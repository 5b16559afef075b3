#include "audio/sound_clock.h"

#include <algorithm>
#include <cstdio>

namespace pobo::audio {

namespace {

void keep_max(std::int64_t& value, std::int64_t candidate) {
    value = std::max(value, candidate);
}
void keep_min(std::int64_t& value, std::int64_t candidate) {
    value = std::min(value, candidate);
}

}  // namespace

void SoundClock::device_opened(std::int64_t real_ns) {
    started_ = false;
    tie_pending_ = true;
    refilling_ = false;
    opened_at_ns_ = real_ns;
    tied_.store(false, std::memory_order_release);
}

void SoundClock::begin_callback(std::int64_t real_ns, std::int64_t rendered_ns,
                                std::int64_t buffer_ns, std::int64_t host_correction_ns) {
    real_ns_ = real_ns;
    rendered_ns_ = rendered_ns;
    if (!started_) {
        // A device just opened: until its first change comes, host time goes
        // on from where it is.
        started_ = true;
        correction_ns_ = host_correction_ns;
        anchor_ns_ = rendered_ns - (real_ns + correction_ns_);
        if (!running_.load(std::memory_order_relaxed)) {
            margin_ns_ = buffer_ns + kSafetyNs;
            margin_now_.store(margin_ns_, std::memory_order_relaxed);
            figures_.first_callback_ns = real_ns - opened_at_ns_;
            running_.store(true, std::memory_order_release);
        }
        restart_catch_up_window();
    } else {
        // What the samples say host time is now: the start of this buffer.
        const std::int64_t said_ns = rendered_ns - anchor_ns_ - real_ns;
        if (said_ns < correction_ns_ - kResyncNs) {
            anchor_ns_ -= correction_ns_ - said_ns;
            ++figures_.resyncs;
            first_of_phrase_ = true;
            refilling_ = true;
            restart_catch_up_window();
        } else {
            figures_.real_span_ns += real_ns - previous_callback_ns_;
            figures_.rendered_span_ns += rendered_ns - previous_rendered_ns_;
            // Samples ahead of host time (a card faster than the system
            // clock): host time follows them, but by at most 0.1 % of the
            // time passed, far more than any card drifts: a sound server
            // asks in bursts after a late callback, and following a burst
            // at once moved the tune early by its size each time.
            // Only a stream refilling after a stall is followed at once: the
            // server asks for the buffers it lost in a burst, and a phrase
            // started in the first of them would otherwise find the burst's
            // samples rendered before its next change came (a note after a
            // long quiet cut short by 8 ms, its end counted late).
            const std::int64_t most_ns =
                refilling_ ? INT64_MAX : (real_ns - previous_callback_ns_) / 1000;
            const std::int64_t rise_ns =
                std::clamp<std::int64_t>(said_ns - correction_ns_, 0, most_ns);
            if (rise_ns == 0) refilling_ = false;
            correction_ns_ += rise_ns;
            window_top_ns_ = std::max(window_top_ns_, said_ns);
            if (real_ns - window_start_ns_ >= kCatchUpWindowNs) {
                if (window_top_ns_ < correction_ns_) {
                    // Fallen behind for good: the samples are taken as
                    // lost, and changes go that much earlier into them.
                    const std::int64_t lost_ns = correction_ns_ - window_top_ns_;
                    anchor_ns_ -= lost_ns;
                    figures_.lost_ns += lost_ns;
                }
                window_start_ns_ = real_ns;
                window_top_ns_ = rendered_ns - anchor_ns_ - real_ns;
            }
        }
    }
    lead_ns_ = buffer_ns + kSafetyNs;
    previous_callback_ns_ = real_ns;
    previous_rendered_ns_ = rendered_ns;
}

void SoundClock::restart_catch_up_window() {
    // Host time was just set on purpose: what the samples said before is no
    // measure of what they say from now on.
    window_start_ns_ = real_ns_;
    window_top_ns_ = correction_ns_;
}

void SoundClock::tie_at_event(std::int64_t at_ns) {
    // This device's first change is rendered one margin after this buffer
    // starts, as if it had been stamped right now, and host time steps back
    // to its stamp (the host clock never shows time going backwards: the
    // machine just waits there).
    const std::int64_t host_ns = real_ns_ + correction_ns_;
    const std::int64_t tie_ns = std::max(at_ns, host_ns - kMaxStepBackNs);
    keep_max(figures_.worst_step_back_ns, host_ns - tie_ns);
    anchor_ns_ = rendered_ns_ - tie_ns;
    correction_ns_ = tie_ns - real_ns_;
    restart_catch_up_window();
    if (settled_at_ns_ == INT64_MAX) settled_at_ns_ = real_ns_ + kSettleNs;
    first_of_phrase_ = true;
}

void SoundClock::shift_anchor(std::int64_t late_ns) {
    // The late change plays now and the rest of the tune after it keeps
    // its rhythm: host time steps back by the lateness, so the machine
    // (and the picture) waits for the sound.
    anchor_ns_ += late_ns;
    correction_ns_ = rendered_ns_ - anchor_ns_ - real_ns_;
    restart_catch_up_window();
    figures_.late_shift_ns += late_ns;
}

void SoundClock::count_late(std::int64_t late_ns) {
    ++figures_.late_events;
    keep_max(figures_.worst_lateness_ns, late_ns);
}

std::int64_t SoundClock::place(const SpeakerEvent& event) {
    if (tie_pending_) {
        tie_pending_ = false;
        tie_at_event(event.at_ns);
    }
    const bool settled = real_ns_ >= settled_at_ns_;
    if (event.divisor != 0 && previous_divisor_ == 0 &&
        (first_of_phrase_ || event.at_ns - previous_at_ns_ >= kPhraseGapNs)) {
        // A phrase starts: it plays as soon as the device can, at the start
        // of this buffer, or up to one lead before its own time when that
        // is still further off (a sound stamped ahead, as after the drawing
        // that comes with a key: at most 6.8 ms before the period machine
        // would have sounded it, and a frame's time before the picture
        // shows). The rest of the phrase keeps that margin; the host lets
        // the machine run ahead of real time by what the margin lacks of a
        // lead (run_ahead_ns), so that they come in time for it. Later than
        // one lead it is late.
        const std::int64_t host_ns = rendered_ns_ - anchor_ns_;
        const std::int64_t late_ns = host_ns - event.at_ns - lead_ns_;
        if (late_ns > 0) count_late(late_ns);
        margin_ns_ = std::clamp<std::int64_t>(host_ns - event.at_ns, -lead_ns_, kMaxMarginNs);
        first_of_phrase_ = false;
    }
    previous_divisor_ = event.divisor;
    previous_at_ns_ = event.at_ns;
    std::int64_t at_ns = event.at_ns + anchor_ns_ + margin_ns_;
    if (at_ns < rendered_ns_) {
        count_late(rendered_ns_ - at_ns);
        if (settled) {
            // Take the lesson: raise the margin so that this change's like
            // is in time, within the latency's limit.
            margin_ns_ = std::min(margin_ns_ + (rendered_ns_ - at_ns) + kSafetyNs, kMaxMarginNs);
            at_ns = event.at_ns + anchor_ns_ + margin_ns_;
        }
        if (at_ns < rendered_ns_) {
            shift_anchor(rendered_ns_ - at_ns);
            at_ns = rendered_ns_;
        }
    }
    if (settled) keep_min(figures_.slack_min_ns, at_ns - rendered_ns_);
    ++figures_.events;
    return at_ns;
}

void SoundClock::end_callback() {
    margin_now_.store(margin_ns_, std::memory_order_relaxed);
    lead_now_.store(lead_ns_, std::memory_order_relaxed);
    if (real_ns_ >= settled_at_ns_) {
        keep_min(figures_.margin_min_ns, margin_ns_);
        keep_max(figures_.margin_max_ns, margin_ns_);
        margin_max_.store(figures_.margin_max_ns, std::memory_order_relaxed);
    }
    ++figures_.callbacks;
    // Only now: the host has taken this callback's correction, and a
    // program waiting for the tie goes on with it.
    if (started_ && !tie_pending_) tied_.store(true, std::memory_order_release);
}

void SoundClock::note_change(std::int64_t at_ns, std::uint16_t divisor) {
    last_event_ns_ = at_ns;
    last_divisor_ = divisor;
}

std::int64_t SoundClock::run_ahead_ns(std::int64_t now_ns) const {
    const std::int64_t lead_ns = lead_now_.load(std::memory_order_relaxed);
    // Between phrases the machine runs one lead ahead, so that a sound
    // stamped after a drawing's period cost (the piano's word) reaches the
    // device as the drawing ends rather than a lead after it.
    if (last_divisor_ == 0 && now_ns - last_event_ns_ >= kPhraseGapNs) return lead_ns;
    return std::max<std::int64_t>(0, lead_ns - margin_now_.load(std::memory_order_relaxed));
}

std::int64_t SoundClock::rest_due_ns() const {
    if (last_divisor_ != 0) return INT64_MAX;
    return last_event_ns_ + kRestAfterNs;
}

std::int64_t SoundClock::last_change_heard_ns(std::int64_t buffer_ns) const {
    return last_event_ns_ + margin_max_ns() + buffer_ns + kSafetyNs;
}

std::string format_sound_report(const SoundReport& report) {
    const SoundClockFigures& f = report.clock;
    const int rate_hz = std::max(report.rate_hz, 1);
    const double buffer_ms = report.buffer_frames * 1000.0 / rate_hz;
    const double step_ms = report.step_delay_frames * 1000.0 / rate_hz;
    const auto ms_or_0 = [](std::int64_t ns) { return ns == INT64_MAX ? 0.0 : ns / 1e6; };
    const double margin_low_ms = ms_or_0(f.margin_min_ns);
    const double margin_high_ms = f.margin_max_ns / 1e6;
    const double real_span = static_cast<double>(f.real_span_ns);
    const double drift_ppm =
        real_span > 0 ? (static_cast<double>(f.rendered_span_ns) / real_span - 1.0) * 1e6 : 0.0;
    char first_callback[60] = "no callback came";
    if (f.callbacks > 0) {
        std::snprintf(first_callback, sizeof first_callback, "first callback %.1f ms after opening",
                      f.first_callback_ns / 1e6);
    }
    char wait[120] = "the first sound did not wait";
    if (report.clock_wait_ns >= 0) {
        std::snprintf(wait, sizeof wait, "the program's clock waited %.1f ms for the device%s",
                      report.clock_wait_ns / 1e6,
                      report.clock_wait_ended ? "" : ", which did not come");
    }
    char line[900];
    std::snprintf(
        line, sizeof line,
        "audio: driver %s, %d Hz, %d frames (%.2f ms); opening took %.1f ms, %s; %s; %llu "
        "callbacks, parked %llu times when quiet; sample clock "
        "%+.0f ppm against the system clock, %llu resyncs, %.1f ms of samples lost to a stream "
        "run dry\n"
        "audio: margin %.2f-%.2f ms (the machine runs ahead by what it lacks of a buffer and "
        "1.5 ms while a phrase plays; below 0, a phrase plays before its time), so latency (margin "
        "+ one device buffer + the step's half "
        "width) %.1f-%.1f ms; %llu events, least time to spare %.2f ms, late %llu (worst %.2f "
        "ms; the tune moved on %.1f ms with them in all), dropped %llu; host time held back "
        "%.1f ms at most when the device started",
        report.driver.c_str(), report.rate_hz, report.buffer_frames, buffer_ms,
        report.open_ns / 1e6, first_callback, wait, static_cast<unsigned long long>(f.callbacks),
        static_cast<unsigned long long>(report.rests), drift_ppm,
        static_cast<unsigned long long>(f.resyncs), f.lost_ns / 1e6, margin_low_ms, margin_high_ms,
        margin_low_ms + buffer_ms + step_ms, margin_high_ms + buffer_ms + step_ms,
        static_cast<unsigned long long>(f.events), ms_or_0(f.slack_min_ns),
        static_cast<unsigned long long>(f.late_events), f.worst_lateness_ns / 1e6,
        f.late_shift_ns / 1e6, static_cast<unsigned long long>(report.dropped_events),
        f.worst_step_back_ns / 1e6);
    std::string text = line;
    if (!report.thread.empty()) text += "\naudio: the device's thread ran " + report.thread;
    return text;
}

}  // namespace pobo::audio
