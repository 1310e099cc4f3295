#pragma once
// The 2D physics kind (Box2D) for boards seen from above: bodies, colliders, trigger and collision
// reports, the collider under a point. Game code includes this header.

#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/collision2d.h"
#include "platform/physics2d/physics2d.h"
#include "platform/physics2d/rigidbody2d.h"
