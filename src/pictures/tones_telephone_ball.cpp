#include "pictures/pictures.h"

namespace pobo {

void random_low_tones() {}  // TODO: not drawn yet
void telephone_picture() {}  // TODO: not drawn yet
void telephone_ring() {}  // TODO: not drawn yet
void ball_picture() {}  // TODO: not drawn yet

}  // namespace pobo
