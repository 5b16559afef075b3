#include "pictures/pictures.h"

namespace pobo {

void ring_bursts() {}  // TODO: not drawn yet
void arrow_trails() {}  // TODO: not drawn yet
void random_discs() {}  // TODO: not drawn yet

}  // namespace pobo
