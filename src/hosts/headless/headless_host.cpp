#include "hosts/headless/headless_host.h"

#include <algorithm>

namespace pobo {

namespace {
constexpr std::int64_t kNsPerMs = 1'000'000;
}  // namespace

HeadlessHost::HeadlessHost(Machine& machine, Script script, std::optional<std::int64_t> until_ns,
                           std::vector<std::int64_t> snapshot_ns)
    : machine_(machine), script_(std::move(script)), snapshot_due_ns_(std::move(snapshot_ns)) {
    std::sort(snapshot_due_ns_.begin(), snapshot_due_ns_.end());
    // One copy per moment, however often it was asked for.
    snapshot_due_ns_.erase(std::unique(snapshot_due_ns_.begin(), snapshot_due_ns_.end()),
                           snapshot_due_ns_.end());
    if (until_ns) {
        until_ns_ = std::clamp<std::int64_t>(*until_ns, 0, kClockLimitNs);
        until_given_ = true;
    }
    run_script_to_idle();
}

void HeadlessHost::run_script_to_idle() {
    while (cursor_ < script_.steps.size()) {
        const ScriptStep& step = script_.steps[cursor_];
        switch (step.kind) {
            case ScriptStep::Kind::kIdle:
                // Lines up to here are reached; the run may end before the
                // program ever idles (a picture that never waits for a key).
                update_default_until();
                return;
            case ScriptStep::Kind::kKeys:
                for (const Keystroke& key : step.keys) arrivals_.push_back({script_clock_ns_, key});
                break;
            case ScriptStep::Kind::kWait:
                script_clock_ns_ =
                    std::min(script_clock_ns_ + virtual_ms_to_ns(step.ms), kClockLimitNs);
                break;
            case ScriptStep::Kind::kAt:
                script_clock_ns_ = std::max(script_clock_ns_, virtual_ms_to_ns(step.ms));
                break;
        }
        ++cursor_;
    }
    update_default_until();
}

// Without --until a run ends a minute after the script's last line (or,
// while the script waits for the program to idle, a minute after the
// line before the idle), so a picture that never waits for a key cannot
// run on; and never after the latest end.
void HeadlessHost::update_default_until() {
    constexpr std::int64_t kGraceNs = 60'000 * kNsPerMs;
    if (!until_given_) until_ns_ = std::min(script_clock_ns_ + kGraceNs, latest_ns_);
}

void HeadlessHost::set_latest_ns(std::int64_t t_ns) {
    latest_ns_ = std::clamp<std::int64_t>(t_ns, 0, kClockLimitNs);
    until_ns_ = std::min(until_ns_, latest_ns_);
}

void HeadlessHost::move_to(std::int64_t t_ns) {
    const std::int64_t limit_ns = std::min(t_ns, until_ns_);
    // The screen at a moment shows everything drawn before it: drawing is
    // done at once and its cost is waited out after.
    while (next_snapshot_ < snapshot_due_ns_.size() &&
           snapshot_due_ns_[next_snapshot_] <= limit_ns) {
        // A screen unchanged since the last moment shares its copy (the
        // version changes whenever anything visible may have changed).
        const bool unchanged =
            !snapshots_.empty() && snapshots_.back().screen->version == machine_.screen.version;
        snapshots_.push_back(
            {snapshot_due_ns_[next_snapshot_],
             unchanged ? snapshots_.back().screen : std::make_shared<Screen>(machine_.screen)});
        ++next_snapshot_;
    }
    now_ns_ = std::max(now_ns_, limit_ns);
    if (t_ns >= until_ns_) throw RunEnded{RunEnd::kTimeLimit, until_ns_};
    while (!arrivals_.empty() && arrivals_.front().at_ns <= now_ns_) {
        machine_.keyboard.push(arrivals_.front().key);  // dropped when the buffer is full
        arrivals_.pop_front();
    }
}

std::int64_t HeadlessHost::next_wanted_ns() const {
    std::int64_t next = until_ns_;
    if (next_snapshot_ < snapshot_due_ns_.size())
        next = std::min(next, snapshot_due_ns_[next_snapshot_]);
    if (!arrivals_.empty()) next = std::min(next, arrivals_.front().at_ns);
    return std::max(next, now_ns_ + 1);
}

std::int64_t HeadlessHost::wait_until_ns(std::int64_t t_ns) {
    move_to(t_ns);
    return next_wanted_ns();
}

void HeadlessHost::wait_for_key() {
    while (!machine_.keyboard.has_byte()) {
        if (!arrivals_.empty()) {
            move_to(std::max(now_ns_, arrivals_.front().at_ns));
            continue;
        }
        if (cursor_ < script_.steps.size()) {
            // The program waits with an empty buffer: an idle line is met here.
            script_clock_ns_ = std::max(script_clock_ns_, now_ns_);
            ++cursor_;
            run_script_to_idle();
            continue;
        }
        move_to(now_ns_);  // snapshots up to now
        throw RunEnded{RunEnd::kWaitingForKey, now_ns_};
    }
}

void HeadlessHost::speaker(std::int64_t at_ns, std::uint16_t divisor, std::int16_t freq_hz) {
    if (!recording_) return;
    events_.push_back({at_ns, divisor});
    if (tones_.empty() ? divisor != 0 : tones_.back().divisor != divisor) {
        tones_.push_back({at_ns, divisor == 0 ? std::int16_t{0} : freq_hz, divisor});
    }
}

}  // namespace pobo
