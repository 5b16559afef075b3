#include "pictures/pictures.h"

namespace pobo {

void arrow_spiral_picture() {}  // TODO: not drawn yet
void line_spiral_picture() {}  // TODO: not drawn yet
void star_picture() {}  // TODO: not drawn yet

}  // namespace pobo
