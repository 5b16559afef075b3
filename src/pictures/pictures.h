// The key pictures, as the key map runs them.
#pragma once

namespace pobo {

void shrinking_rings();      // B
void ellipse_chain();        // E
void star_scatter();         // F
void car_picture();          // G
void engine_noise();
void helicopter_picture();   // H
void rotor_noise();
void ball_arc();             // I
void bicycle_picture();      // J
void ring_bursts();          // K
void arrow_trails();
void random_discs();         // L
void number_pad();           // / and backslash
void locomotive_picture();
void arrow_spiral_picture(); // M
void line_spiral_picture();  // N
void star_picture();         // O
void random_low_tones();     // Q
void telephone_picture();    // T
void telephone_ring();
void ball_picture();         // U
void name_picture();         // V
void ship_picture();         // X
void rising_sweeps();
void jumping_figure();       // Y
void scatter_picture();      // 0
void polygon_picture();      // 1

}  // namespace pobo
