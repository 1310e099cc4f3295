/*
 * Destroying an Object clears the shared life flag, so Refs still holding it read as absent.
 */
#include "platform/engine/ref.h"

#include "platform/engine/internal/misuse.h"

namespace engine {

Object::~Object() {
  *alive_ = false;
}

void detail::DereferencedAbsentRef() {
  StopOnMisuse("dereferenced a destroyed or empty Ref");
}

}  // namespace engine
