#include "activities/activities.h"

namespace pobo {

void write_activity() {}  // TODO: not drawn yet

}  // namespace pobo
