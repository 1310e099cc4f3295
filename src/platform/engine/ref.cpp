#include "platform/engine/ref.h"

namespace engine {

Object::~Object() {
  *alive_ = false;
}

}  // namespace engine
