#include "pictures/pictures.h"

namespace pobo {

void helicopter_picture() {}  // TODO: not drawn yet
void rotor_noise() {}  // TODO: not drawn yet
void ball_arc() {}  // TODO: not drawn yet
void bicycle_picture() {}  // TODO: not drawn yet

}  // namespace pobo
