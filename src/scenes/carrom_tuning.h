#pragma once
// The carrom board's numbers as scene data: sizes, positions and the physics that makes every body come
// to an exact stop. World units: the board's playing surface is 4.6 units across.

#include <glm/vec2.hpp>

#include "scenes/art/carrom_art.h"

namespace scenes::carrom_tuning {

inline constexpr art::CarromBoardGeometry kBoard{};

inline constexpr float kPuckRadius = 0.1f;
inline constexpr float kPuckScale = 0.45f;  // the scale a returned puck comes back at
inline constexpr float kStrikerRadius = kBoard.strikerRadius;
inline constexpr float kStrikerScale = 0.4f;
inline constexpr float kTouchRadius = 0.3f;  // the striker's touch area, larger than the striker
inline constexpr float kSliderRadius = 0.2f;
inline constexpr float kLayoutGap = 0.004f;  // between neighbouring pucks of the starting layout

// A pocket takes what reaches this close to its centre: a puck whose centre is over the hole.
inline constexpr float kPocketCaptureRadius = 0.07f;

// Where the sliders run (beside the board's top and bottom edges) and where a striker waits off the
// screen while the other side plays.
inline constexpr float kSliderY = 3.02f;
inline constexpr float kRestX = 3.4f;

// Physics. Drag takes a hard break to rest in a few seconds; bodies slower than the sleep speed for the
// sleep time stop dead (Box2D's sleep zeroes the velocity), which is what the end of a shot waits for.
inline constexpr float kPuckMass = 1.0f;
inline constexpr float kStrikerMass = 2.2f;
inline constexpr float kDrag = 1.6f;
inline constexpr float kAngularDrag = 3.0f;
inline constexpr float kSleepLinear = 0.08f;
inline constexpr float kSleepAngular = 0.6f;
inline constexpr float kSleepTime = 0.15f;
inline constexpr float kPuckBounciness = 0.75f;
inline constexpr float kPuckFriction = 0.05f;
inline constexpr float kCushionBounciness = 0.65f;
inline constexpr float kCushionFriction = 0.1f;
// Gentle contacts still bounce: Box2D's default threshold of one unit per second would glue pucks.
inline constexpr float kRestitutionThreshold = 0.08f;

// The shot: velocity per unit of pull, so the longest pull (1.5) sends the striker at 9 units a second.
inline constexpr float kShootingPower = 6.0f;
inline constexpr int kDotCount = 20;
inline constexpr float kDotSeparation = 0.8f;
inline constexpr float kDotShift = 1.5f;

// Layers: the touch areas and the sliders answer pointer queries only.
inline constexpr int kTouchLayer = 8;

}  // namespace scenes::carrom_tuning
