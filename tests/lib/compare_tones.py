#!/usr/bin/env python3
"""Does a recording of the toy's sound hold the tones of pobo-replay's tone log?

    compare_tones.py RECORDING TONES.csv TOLERANCE_MS [ALLOWANCE_MS]

RECORDING is raw mono 32-bit float samples at 48 kHz: what SDL's
disk driver writes for the toy's device. TONES.csv is pobo-replay's log of
the same keys ("ms,hz" per change of the speaker, hz 0 silent).

The recording is cut into runs of one pitch (20 ms or more); they must be
the log's tones of 30 ms or more, one for one, in order, each at its pitch
(within 2 %), and each starting where the log starts it after the tone
before, within TOLERANCE_MS (the device's buffer) and the period the first
crossing may lag. What goes beyond that is counted against ALLOWANCE_MS
(default 0): how far the toy reported it moved its tune. ALLOWANCE_MS
"unchecked" shows the gaps without judging them. The live toy's
clock starts at a moment of its own, so only the gaps between tones are
compared. Prints the tones and one line per tone; ends with status 1 when
any is wrong.
"""
import array
import sys


def rising_crossings(samples, rate_hz):
    """Times (ms) where the wave rises through zero, with hysteresis so that
    the ripple of a band-limited square wave is not counted."""
    peak = max((abs(x) for x in samples), default=0.0)
    high = 0.3 * peak
    low = -0.3 * peak
    times = []
    armed = False
    for i, x in enumerate(samples):
        if x < low:
            armed = True
        elif armed and x > high:
            # Back to the last sample at or below zero, interpolated.
            j = i
            while j > 0 and samples[j - 1] > 0.0:
                j -= 1
            before = samples[j - 1] if j > 0 else 0.0
            after = samples[j]
            frac = 0.0 if after == before else -before / (after - before)
            times.append((j - 1 + frac) * 1000.0 / rate_hz)
            armed = False
    return times


def pitch_runs(crossings, shortest_ms):
    """The recording cut into runs of one pitch: (start ms, end ms, Hz) for
    each stretch of periods within 3 % of the stretch's first, lasting at
    least shortest_ms. A period longer than 50 ms is silence."""
    runs = []
    first = 0
    for i in range(1, len(crossings) + 1):
        ends = i == len(crossings)
        if not ends:
            period = crossings[i] - crossings[i - 1]
            if i - first >= 2:
                reference = crossings[first + 1] - crossings[first]
                ends = abs(period / reference - 1.0) > 0.03
            ends = ends or period > 50.0
        if ends:
            if i - 1 > first and crossings[i - 1] - crossings[first] >= shortest_ms:
                start, stop = crossings[first], crossings[i - 1]
                runs.append((start, stop, (i - 1 - first) * 1000.0 / (stop - start)))
            first = i - 1 if i < len(crossings) and crossings[i] - crossings[i - 1] <= 50.0 else i
    # A tone whose wave was cut (a late change moves the tune on, a stream
    # run dry loses samples) goes on at the same pitch: one tone.
    merged = []
    for run in runs:
        if merged and abs(run[2] / merged[-1][2] - 1.0) <= 0.02 and run[0] - merged[-1][1] <= 50.0:
            start = merged[-1][0]
            merged[-1] = (start, run[1], (merged[-1][2] + run[2]) / 2)
        else:
            merged.append(run)
    return merged


def main():
    recording, tones_path, tolerance = sys.argv[1], sys.argv[2], float(sys.argv[3])
    # "unchecked": the gaps are shown, not judged.
    judge_gaps = len(sys.argv) <= 4 or sys.argv[4] != "unchecked"
    allowance = float(sys.argv[4]) if len(sys.argv) > 4 and judge_gaps else 0.0
    rate_hz = 48000
    samples = array.array("f")
    with open(recording, "rb") as f:
        samples.frombytes(f.read())
    changes = []
    with open(tones_path) as f:
        for line in f:
            ms, hz = line.strip().split(",")
            changes.append((float(ms), int(hz)))
    tones = [(start, changes[i + 1][0], hz) for i, (start, hz) in enumerate(changes[:-1])
             if hz > 0 and changes[i + 1][0] - start >= 30.0]
    heard = pitch_runs(rising_crossings(samples, rate_hz), 20.0)
    # What the recording holds after the log's time (keys typed later) is
    # not compared: the runs that start within the log's span of the first.
    if heard and tones:
        span = tones[-1][1] - tones[0][0]
        heard = [run for run in heard if run[0] - heard[0][0] < span + 100.0]
    print(f"the log: {' '.join(str(hz) for _, _, hz in tones)} Hz")
    print(f"heard:   {' '.join(f'{hz:.0f}' for _, _, hz in heard)} Hz")
    if len(heard) != len(tones) or not tones:
        print(f"FAILED: {len(heard)} tones heard, {len(tones)} in the log")
        return 1
    # Each tone starts where the log starts it after the tone before: the
    # gap between two starts is the log's, within the tolerance (and the
    # period the first crossing may lag). A gap beyond that is taken out of
    # the allowance: what the toy reports its tune moved (a change that
    # came late moves the rest of the tune) and lost (a stream run dry).
    wrong = 0
    used = 0.0
    previous = None
    for (start, _, hz), (heard_start, _, heard_hz) in zip(tones, heard):
        ok = abs(heard_hz / hz - 1.0) <= 0.02
        line = f"{start:.1f} ms, {hz} Hz: heard {heard_hz:.1f} Hz"
        if previous is not None:
            off = (heard_start - previous[1]) - (start - previous[0])
            excess = max(0.0, abs(off) - tolerance - 1000.0 / hz)
            used += excess
            ok = ok and (used <= allowance or not judge_gaps)
            line += f", {off:+.1f} ms from the log's gap to the tone before"
            if excess > 0 and judge_gaps:
                line += f" ({excess:.1f} ms beyond the tolerance; {used:.1f} of {allowance:.1f} ms allowed in all)"
        previous = (start, heard_start)
        print(f"{'ok' if ok else 'FAILED'}: {line}")
        wrong += 0 if ok else 1
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
