// The seven activities of the information screen, as the key map runs them.
#pragma once

namespace pobo {

void chase_activity();
void draw_activity();
void write_activity();
void piano_activity();
void rocket_activity();
void twinkling_sky();
void saucer_flight();
void ant_activity();

}  // namespace pobo
