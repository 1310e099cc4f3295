/*
 * Moves the manual clock; an equal time passes the assertion.
 */
#include "rooms/clock.h"

#include <cassert>

namespace rooms {

void ManualClock::Set(Micros now) {
  assert(now >= now_ && "a manual clock never runs backwards");
  now_ = now;
}

}  // namespace rooms
