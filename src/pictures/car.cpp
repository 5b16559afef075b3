#include "pictures/pictures.h"

namespace pobo {

void car_picture() {}  // TODO: not drawn yet
void engine_noise() {}  // TODO: not drawn yet

}  // namespace pobo
