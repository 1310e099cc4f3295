#pragma once
// The pitch of the online match as scene data: its geometry, the formation, and the physical tuning of
// the discs and the ball. World units: x across the pitch, z along it, y up; the surface is y = 0.
//
// How the tuning was chosen. The strongest shot gives a disc about 12 units per second (a pull of 1.5
// times the disc's shooting power 8 applied as a force of x50 for one 0.02 s step, on a mass of 1).
// Everything must then come to an exact stop within about five seconds, and the only exact stop is the
// physics engine's sleep, which zeroes the velocities of a body that stayed slow long enough. So:
// - the discs and the ball slide on the grass with Coulomb friction, which brings a body to a standstill in
//   finite time (a disc from 12 u/s in about 2.5 s, helped by a little drag), rather than decaying
//   forever like pure drag would;
// - the ball's rotation is frozen: it slides like a puck instead of rolling, because a rolling sphere has
//   no rolling resistance in the physics engine and would coast on drag alone for many seconds (from above
//   it is drawn as a flat picture, so nothing is lost on screen);
// - the discs may only turn about the vertical, so a hard knock never tips one over;
// - the sleep thresholds are well above the solver's resting noise and well below any visible motion, and
//   the still time before sleep is short, so the last few centimetres do not drag on;
// - the walls are a full unit thick and every body is swept continuously, so not even a shot far harder
//   than the game can give passes through a wall.

#include <glm/vec3.hpp>

#include "match/pitch_geometry.h"

namespace scenes::pitch {

// The rectangle inside the boards, its rounded corners, the goal mouths and the sizes of the discs and the
// ball belong to the match's own rules; the scene builds them from there.
using match::pitch::kBallRadius;
using match::pitch::kCornerBoards;
using match::pitch::kCornerRadius;
using match::pitch::kDiscRadius;
using match::pitch::kGoalDepth;
using match::pitch::kGoalHalfWidth;
using match::pitch::kHalfLength;
using match::pitch::kHalfWidth;
using match::pitch::kPostRadius;

// Layers, so the aiming ray can tell the pitch and the discs from the ball.
inline constexpr int kGroundLayer = 8;
inline constexpr int kPlayerLayer = 9;
inline constexpr int kBallLayer = 10;

// Boards around the pitch.
inline constexpr float kWallHeight = 0.6f;
inline constexpr float kWallThickness = 1.0f;

// Goals: the posts at the ends of the mouth (the solid posts belong to the match's geometry).
inline constexpr float kPostTriggerRadius = 0.16f;
// The goal trigger starts this far behind the goal line: the ball's far side reaches it exactly when the
// whole ball has crossed the line.
inline constexpr float kGoalTriggerStart = 0.5f;

// Discs.
// Taller than the ball's centre is high, so a disc meets the ball at its equator and never scoops it up.
inline constexpr float kDiscHeight = 0.3f;
inline constexpr float kDiscMass = 1.0f;
inline constexpr float kDiscDrag = 0.4f;
inline constexpr float kDiscAngularDrag = 3.5f;
inline constexpr float kDiscFriction = 0.3f;
inline constexpr float kDiscBounciness = 0.6f;

// The ball.
inline constexpr float kBallMass = 0.45f;
inline constexpr float kBallDrag = 0.6f;
inline constexpr float kBallAngularDrag = 1.5f;
inline constexpr float kBallFriction = 0.3f;
inline constexpr float kBallBounciness = 0.7f;

// Surfaces.
inline constexpr float kGrassFriction = 0.3f;
inline constexpr float kWallFriction = 0.1f;
inline constexpr float kWallBounciness = 0.6f;
inline constexpr float kNetFriction = 0.8f;

// Sleep: below these speeds (units and radians per second) for kSleepTime seconds a body stops dead.
inline constexpr float kSleepLinear = 0.08f;
inline constexpr float kSleepAngular = 0.25f;
inline constexpr float kSleepTime = 0.25f;

// The aiming settings of every disc.
inline constexpr int kNumberOfDots = 20;
inline constexpr int kDotCount = 40;  // children of the dot holder: the most a disc may lay out
inline constexpr float kDotSeparation = 2.0f;
inline constexpr float kDotShift = 2.0f;
inline constexpr float kShootingPower = 8.0f;
inline constexpr float kShootingPreview = 4.0f;

// The ball's shadow, towards the bottom right of the first player's screen.
inline constexpr glm::vec3 kShadowOffset{0.07f, -0.24f, -0.07f};

// Home positions of the discs (x, z): the first player's five near the -z goal, then the second player's.
inline constexpr int kDiscsPerSide = 5;
inline constexpr float kFormation[kDiscsPerSide][2] = {
    {0.0f, -6.4f}, {-2.3f, -4.6f}, {2.3f, -4.6f}, {-1.2f, -2.4f}, {1.2f, -2.4f}};

}  // namespace scenes::pitch
