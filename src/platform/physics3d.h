#pragma once
// The 3D physics kind (Bullet): rigid bodies, colliders, trigger and collision reports, ray casts.
// Game code includes this header.

#include "platform/physics3d/collider.h"
#include "platform/physics3d/collision.h"
#include "platform/physics3d/physics3d.h"
#include "platform/physics3d/rigidbody.h"
