/*
 * Without a Rigidbody on the same object, Awake changes nothing.
 */
#include "match/deterministic_script.h"

namespace match {

void DeterministicScript::Awake() {
  if (engine::Rigidbody* body = gameObject().GetComponent<engine::Rigidbody>()) body->useConeFriction = false;
}

}  // namespace match
