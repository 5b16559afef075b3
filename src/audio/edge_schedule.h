// The speaker's timeline turned into edges: each event restarts the timer's
// square wave, and every level change of the speaker gets an exact position on
// the output's sample clock. Positions are computed from integer ns and timer
// ticks, so an edge hours into a run is as exact as the first one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/speaker_event.h"

namespace pobo::audio {

// A position on the sample clock: sample index plus a fraction in [0, 1).
struct SamplePos {
    std::int64_t whole = 0;
    double frac = 0.0;
};

bool operator<(const SamplePos& a, const SamplePos& b);

// Machine time (ns, >= 0) as a position on the sample clock.
SamplePos ns_to_sample_pos(std::int64_t at_ns, int sample_rate_hz);
// Machine time of a sample index, rounded up to the next whole ns, so that an
// event stamped with it lands on that sample and not before it.
std::int64_t sample_index_to_ns_ceil(std::int64_t index, int sample_rate_hz);

// The timer's square wave started by one event: edge 0 is the event itself
// (output high), then low after ceil(d/2) ticks, high again after d ticks...
class ToneEdges {
public:
    ToneEdges() = default;  // no tone: no edges
    ToneEdges(SamplePos start, std::uint16_t divisor, int sample_rate_hz);

    bool has_edge() const { return divisor_ != 0; }
    SamplePos edge_pos() const;
    // Level after the next edge: +1 high, -1 low.
    int edge_level() const { return (index_ % 2 == 0) ? 1 : -1; }
    void advance();

    // Timer ticks from the event to edge j.
    static std::int64_t edge_ticks(std::int64_t j, std::uint16_t divisor);

private:
    SamplePos start_{};
    std::uint16_t divisor_ = 0;
    int sample_rate_hz_ = 48000;
    std::int64_t index_ = 0;
};

// A change of the speaker's level (in units of half the swing: -1 low,
// 0 at rest, +1 high) at an exact position on the sample clock.
struct SpeakerEdge {
    SamplePos pos{};
    int level = 0;
    int delta = 0;  // level minus the level before
};

// Pending events merged with the running tone into one stream of edges in
// time order. Fixed capacity: nothing is allocated after construction.
class EdgeTimeline {
public:
    explicit EdgeTimeline(int sample_rate_hz, std::size_t capacity = 4096);

    // Queues an event. Events earlier than earliest_index (already rendered)
    // or earlier than the last queued event are moved forward to that point.
    // False (event dropped) when the queue is full.
    bool push(const SpeakerEvent& event, std::int64_t earliest_index);
    // The next edge whose position lies before sample end_index, if any.
    bool next_edge_before(std::int64_t end_index, SpeakerEdge& edge);

    std::size_t pending() const { return count_; }
    std::size_t room() const { return events_.size() - count_; }
    // Events pushed after their time had already been rendered, and the worst
    // delay this caused (ns): the live host's measure of lateness.
    std::uint64_t late_events() const { return late_events_; }
    std::int64_t worst_lateness_ns() const { return worst_lateness_ns_; }

private:
    struct Pending {
        SamplePos pos{};
        std::uint16_t divisor = 0;
    };

    int sample_rate_hz_ = 48000;
    std::vector<Pending> events_;  // ring, power-of-two size
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    SamplePos last_pos_{};
    ToneEdges tone_{};
    int level_ = 0;
    std::uint64_t late_events_ = 0;
    std::int64_t worst_lateness_ns_ = 0;
};

}  // namespace pobo::audio
