#include "activities/activities.h"
#include "activities/rocket.h"

namespace pobo {

void rocket_activity() {}  // TODO: not drawn yet
void star_outline(std::int16_t, std::int16_t, std::int16_t) {}  // TODO: not drawn yet
void star_field() {}  // TODO: not drawn yet

}  // namespace pobo
