#include "activities/activities.h"

namespace pobo {

void twinkling_sky() {}  // TODO: not drawn yet
void saucer_flight() {}  // TODO: not drawn yet

}  // namespace pobo
