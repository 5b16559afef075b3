#include "pictures/pictures.h"

namespace pobo {

void ship_picture() {}  // TODO: not drawn yet
void rising_sweeps() {}  // TODO: not drawn yet
void jumping_figure() {}  // TODO: not drawn yet

}  // namespace pobo
