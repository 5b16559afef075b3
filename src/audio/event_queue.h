// The live path's hand-over of speaker events: the program thread pushes,
// the audio callback pops and feeds the synthesiser before it renders.
// Single producer, single consumer, lock-free, fixed size: nothing is
// allocated after construction and neither side ever waits.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "audio/speaker_synth.h"

namespace pobo::audio {

class EventQueue {
public:
    static constexpr std::size_t kDefaultCapacity = 4096;

    // Capacity is rounded up to a power of two.
    explicit EventQueue(std::size_t capacity = kDefaultCapacity)
        : slots_(round_up(capacity)), mask_(slots_.size() - 1) {}

    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Producer side. False when full (the event is not queued).
    bool try_push(const SpeakerEvent& event) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t head = head_.load(std::memory_order_acquire);
        if (tail - head == slots_.size()) return false;
        slots_[tail & mask_] = event;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer side. False when empty.
    bool try_pop(SpeakerEvent& event) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        if (head == tail) return false;
        event = slots_[head & mask_];
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    std::size_t capacity() const { return slots_.size(); }

private:
    static std::size_t round_up(std::size_t n) {
        std::size_t size = 1;
        while (size < n) size *= 2;
        return size;
    }

    std::vector<SpeakerEvent> slots_;
    std::size_t mask_ = 0;
    // Indices count up forever (wrapping is harmless: only differences and
    // the low bits are used); each on its own cache line.
    alignas(64) std::atomic<std::size_t> head_{0};  // next to pop, written by the consumer
    alignas(64) std::atomic<std::size_t> tail_{0};  // next to push, written by the producer
};

// The audio callback's first step: moves waiting events into the synthesiser
// while it has room, leaving the rest queued for the next callback. Returns
// the number moved.
inline std::size_t feed_synth(EventQueue& queue, SpeakerSynth& synth) {
    std::size_t moved = 0;
    SpeakerEvent event{};
    while (synth.pending_room() > 0 && queue.try_pop(event)) {
        synth.push(event);
        ++moved;
    }
    return moved;
}

}  // namespace pobo::audio
