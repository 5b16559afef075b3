// The key pictures, as the key map runs them: one declaration for each file
// of pictures, named after what its pictures show, with the keys they are for.
#pragma once

namespace pobo {

// rings_ellipses_stars.cpp: B, E, F
void shrinking_rings(), ellipse_chain(), star_scatter();
// car.cpp: G, the picture and its engine's noise
void car_picture(), engine_noise();
// helicopter_ball_bicycle.cpp: H (picture and rotor's noise), I, J
void helicopter_picture(), rotor_noise(), ball_arc(), bicycle_picture();
// bursts_discs.cpp: K (bursts, then trails), L
void ring_bursts(), arrow_trails(), random_discs();
// number_pad_locomotive.cpp: / and backslash (the pad, then the locomotive)
void number_pad(), locomotive_picture();
// spirals_stars.cpp: M, N, O
void arrow_spiral_picture(), line_spiral_picture(), star_picture();
// tones_telephone_ball.cpp: Q, T (picture and ring), U
void random_low_tones(), telephone_picture(), telephone_ring(), ball_picture();
// name_butterfly.cpp: V
void name_picture();
// ship_figure.cpp: X (ship, then sweeps), Y
void ship_picture(), rising_sweeps(), jumping_figure();
// scatter_polygons.cpp: 0, 1
void scatter_picture(), polygon_picture();

}  // namespace pobo
