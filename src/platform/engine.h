#pragma once
// The engine core: devices, objects, components, transforms, scenes, timing, waiting, input and
// randomness. Game code includes this header (and the headers of the other kinds it uses).

#include "platform/engine/component.h"
#include "platform/engine/device.h"
#include "platform/engine/frame_stats.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/per_device.h"
#include "platform/engine/random.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_catalog.h"
#include "platform/engine/screen.h"
#include "platform/engine/subsystem.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
