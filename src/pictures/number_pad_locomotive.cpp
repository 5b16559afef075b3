#include "pictures/pictures.h"

namespace pobo {

void number_pad() {}  // TODO: not drawn yet
void locomotive_picture() {}  // TODO: not drawn yet

}  // namespace pobo
