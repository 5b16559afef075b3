#include "activities/activities.h"

namespace pobo {

void piano_activity() {}  // TODO: not drawn yet

}  // namespace pobo
