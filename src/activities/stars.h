// The twinkling of the star sky, one pass at a time.
#pragma once

namespace pobo {

// Moves every star of the sky on by one colour change, finding the stars
// again by repeating the sky's random draws from seed 1.
void twinkle_pass();
// The sky drawn again with its first colours, then twinkled once.
void redraw_sky();

}  // namespace pobo
