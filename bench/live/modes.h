// The live benchmark's three runs (bench_live_latency picks one).
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "live/pixels.h"

namespace pobo::live {

// The whole run, in the order a child would meet it.
void run(Display* display, ScreenGrab& screen, const std::vector<std::string>& command, int keys,
         double seconds);
// Start-ups only: exec to the first frame of the logo, n times, each toy
// let run after_logo_ms past its logo.
void start_ups(Display* display, ScreenGrab& screen, const std::vector<std::string>& command, int n,
               double after_logo_ms);
// The sound run (through the PulseAudio sink whose monitor is named).
void sound_run(Display* display, ScreenGrab& screen, const std::vector<std::string>& command,
               const std::string& monitor, const std::string& tones_path, int keys, int quiet_keys);

}  // namespace pobo::live
