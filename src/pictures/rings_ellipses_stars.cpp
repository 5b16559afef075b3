#include "pictures/pictures.h"

namespace pobo {

void shrinking_rings() {}  // TODO: not drawn yet
void ellipse_chain() {}  // TODO: not drawn yet
void star_scatter() {}  // TODO: not drawn yet

}  // namespace pobo
