// Ant: an arrow-headed ant wanders in legs of 21 pixels over a black
// screen, leaving a trail of its arrow in the colour of its direction.
#include <array>
#include <cstdint>

#include "activities/activities.h"
#include "common/globals.h"
#include "common/keys.h"
#include "common/tunes.h"
#include "platform/graphics.h"
#include "platform/runtime.h"

namespace pobo {

namespace {

struct AntDirection {
    std::int16_t dx;
    std::int16_t dy;
    const char* arrow;
    std::int16_t colour;
};

// Indexed by the direction number 0 to 3.
constexpr std::array<AntDirection, 4> kAntDirections = {{
    {1, 0, ">", 1},
    {0, 1, "v", 4},
    {-1, 0, "<", 2},
    {0, -1, "^", 62},
}};

constexpr std::int16_t kLegLength = 20;  // a leg draws 21 times, 0 to 20
constexpr std::int16_t kMinLegs = 100;
constexpr std::int16_t kStepSound_hz = 50;
constexpr std::int16_t kStepSound_ms = 50;

}  // namespace

void ant_activity() {
    cleardevice();
    setbkcolor(0);
    settextstyle(0, 0, 2);  // 16 x 16 cells, centred by the key loop's justification

    std::int16_t ant_x = static_cast<std::int16_t>(screen_max_x / 2);
    std::int16_t ant_y = static_cast<std::int16_t>(screen_max_y / 2);
    std::int16_t min_legs = kMinLegs;
    std::int16_t ant_dir = static_cast<std::int16_t>(rand() % 4);

    for (;;) {
        const AntDirection& dir = kAntDirections[static_cast<std::size_t>(ant_dir)];
        setcolor(dir.colour);
        for (std::int16_t i = 0; i <= kLegLength; ++i) {
            outtextxy(static_cast<std::int16_t>(ant_x + dir.dx * i),
                      static_cast<std::int16_t>(ant_y + dir.dy * i), dir.arrow);
        }

        if (rand() % 10 == 5) {
            three_tones(kStepSound_hz, kStepSound_ms, kStepSound_hz, kStepSound_ms, kStepSound_hz,
                        kStepSound_ms);
        }

        ant_x = static_cast<std::int16_t>(ant_x + dir.dx * (kLegLength + 1));
        ant_y = static_cast<std::int16_t>(ant_y + dir.dy * (kLegLength + 1));
        ant_dir = static_cast<std::int16_t>(rand() % 4);  // the reverse included

        if (ant_x > screen_max_x || ant_x <= 0) return;
        if (ant_y > screen_max_y || ant_y <= 0) return;
        if (key_ends_run(min_legs)) return;  // the key is left for the key loop
    }
}

}  // namespace pobo
