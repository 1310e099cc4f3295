#pragma once
// A placement record: one template object whose position is the starting point of a piece. On the
// carrom board the object is the template puck itself; in the online match its name is the name of the
// network template of a disc and it stands at that disc's home position.

#include "platform/engine.h"

namespace core {

struct CarromCoin {
  engine::Ref<engine::GameObject> coin;
};

}  // namespace core
