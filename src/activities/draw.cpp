#include "activities/activities.h"

namespace pobo {

void draw_activity() {}  // TODO: not drawn yet

}  // namespace pobo
