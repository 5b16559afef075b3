#include "pictures/pictures.h"

namespace pobo {

void scatter_picture() {}  // TODO: not drawn yet
void polygon_picture() {}  // TODO: not drawn yet

}  // namespace pobo
