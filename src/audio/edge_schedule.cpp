#include "audio/edge_schedule.h"

#include <algorithm>

namespace pobo::audio {

namespace {

constexpr std::int64_t kNsPerSecond = 1000000000;

std::size_t round_up_to_power_of_two(std::size_t n) {
    std::size_t size = 1;
    while (size < n) size *= 2;
    return size;
}

// Adds a whole count and a fraction num / den to a position, keeping the
// fraction in [0, 1).
SamplePos advanced(SamplePos pos, std::int64_t whole, std::int64_t num, std::int64_t den) {
    pos.whole += whole;
    pos.frac += static_cast<double>(num) / static_cast<double>(den);
    if (pos.frac >= 1.0) {
        pos.frac -= 1.0;
        pos.whole += 1;
    }
    return pos;
}

}  // namespace

bool operator<(const SamplePos& a, const SamplePos& b) {
    return a.whole < b.whole || (a.whole == b.whole && a.frac < b.frac);
}

SamplePos ns_to_sample_pos(std::int64_t at_ns, int sample_rate_hz) {
    // Split into seconds and ns so that at_ns * rate never overflows.
    const std::int64_t at = std::max<std::int64_t>(at_ns, 0);
    const std::int64_t seconds = at / kNsPerSecond;
    const std::int64_t rest_ns = at % kNsPerSecond;
    const std::int64_t scaled = rest_ns * sample_rate_hz;
    SamplePos pos{};
    pos.whole = seconds * sample_rate_hz + scaled / kNsPerSecond;
    pos.frac = static_cast<double>(scaled % kNsPerSecond) / static_cast<double>(kNsPerSecond);
    return pos;
}

std::int64_t sample_index_to_ns_ceil(std::int64_t index, int sample_rate_hz) {
    const std::int64_t seconds = index / sample_rate_hz;
    const std::int64_t rest = index % sample_rate_hz;
    return seconds * kNsPerSecond + (rest * kNsPerSecond + sample_rate_hz - 1) / sample_rate_hz;
}

ToneEdges::ToneEdges(SamplePos start, std::uint16_t divisor, int sample_rate_hz)
    : start_(start), divisor_(divisor), sample_rate_hz_(sample_rate_hz) {}

std::int64_t ToneEdges::edge_ticks(std::int64_t j, std::uint16_t divisor) {
    // High for the upper half of the count, ceil(d / 2) ticks, low for the rest.
    const std::int64_t high_ticks = (divisor + 1) / 2;
    return (j / 2) * divisor + (j % 2) * high_ticks;
}

SamplePos ToneEdges::edge_pos() const {
    const std::int64_t scaled = edge_ticks(index_, divisor_) * sample_rate_hz_;
    return advanced(start_, scaled / kPitClockHz, scaled % kPitClockHz, kPitClockHz);
}

void ToneEdges::advance() {
    ++index_;
    // Divisor 1 has no low half: the output stays high after its first edge.
    if (divisor_ == 1) divisor_ = 0;
}

EdgeTimeline::EdgeTimeline(int sample_rate_hz, std::size_t capacity)
    : sample_rate_hz_(sample_rate_hz),
      events_(round_up_to_power_of_two(std::max<std::size_t>(capacity, 1))) {}

bool EdgeTimeline::push(const SpeakerEvent& event, std::int64_t earliest_index) {
    if (count_ == events_.size()) return false;
    SamplePos pos = ns_to_sample_pos(event.at_ns, sample_rate_hz_);
    if (pos.whole < earliest_index) {
        // Already rendered: it takes effect at the next sample to be rendered.
        const std::int64_t now_ns = sample_index_to_ns_ceil(earliest_index, sample_rate_hz_);
        ++late_events_;
        worst_lateness_ns_ = std::max(worst_lateness_ns_, now_ns - event.at_ns);
        pos = SamplePos{earliest_index, 0.0};
    }
    if (count_ > 0 && pos < last_pos_) pos = last_pos_;  // out of order: keep the queue sorted
    last_pos_ = pos;
    events_[(first_ + count_) & (events_.size() - 1)] = Pending{pos, event.divisor};
    ++count_;
    return true;
}

bool EdgeTimeline::next_edge_before(std::int64_t end_index, SpeakerEdge& edge) {
    for (;;) {
        const bool have_event = count_ > 0;
        const bool have_tone = tone_.has_edge();
        if (!have_event && !have_tone) return false;
        const SamplePos event_pos = have_event ? events_[first_].pos : SamplePos{};
        const SamplePos tone_pos = have_tone ? tone_.edge_pos() : SamplePos{};
        // An event at the very time of a tone edge wins: it reprograms the timer.
        const bool take_event = have_event && (!have_tone || !(tone_pos < event_pos));
        const SamplePos pos = take_event ? event_pos : tone_pos;
        if (pos.whole >= end_index) return false;

        int level = 0;
        if (take_event) {
            const std::uint16_t divisor = events_[first_].divisor;
            first_ = (first_ + 1) & (events_.size() - 1);
            --count_;
            if (divisor != 0) {
                tone_ = ToneEdges(pos, divisor, sample_rate_hz_);
                continue;  // its first edge (high) comes out of the tone
            }
            tone_ = ToneEdges();
            level = 0;
        } else {
            level = tone_.edge_level();
            tone_.advance();
        }
        if (level == level_) continue;  // no change of level, no edge
        edge = SpeakerEdge{pos, level, level - level_};
        level_ = level;
        return true;
    }
}

}  // namespace pobo::audio
