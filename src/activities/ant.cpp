#include "activities/activities.h"

namespace pobo {

void ant_activity() {}  // TODO: not drawn yet

}  // namespace pobo
