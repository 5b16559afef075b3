#include "activities/activities.h"

namespace pobo {

void chase_activity() {}  // TODO: not drawn yet

}  // namespace pobo
