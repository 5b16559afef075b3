#include "pictures/pictures.h"

namespace pobo {

void name_picture() {}  // TODO: not drawn yet

}  // namespace pobo
