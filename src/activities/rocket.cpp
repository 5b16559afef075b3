#include "activities/activities.h"

namespace pobo {

void rocket_activity() {}  // TODO: not drawn yet

}  // namespace pobo
