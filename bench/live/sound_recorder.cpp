/*
 * Reads number pairs until one fails to parse, and throws Failure if fewer than two were read.
 */
#include "live/sound_recorder.h"

#include <fstream>

namespace pobo::live {

std::vector<Tone> read_tones(const std::string& path) {
    std::ifstream in(path);
    std::vector<Tone> tones;
    Tone tone;
    char comma = 0;
    while (in >> tone.ms >> comma >> tone.hz) tones.push_back(tone);
    if (tones.size() < 2) fail("no tune in " + path);
    return tones;
}

}  // namespace pobo::live
