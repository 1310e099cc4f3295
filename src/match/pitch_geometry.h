#pragma once
// The pitch's shape as the match's rules and its scripted players need it: where the boards stand and how
// big the discs and the ball are. World units: x across the pitch, z along it, y up; the surface is y = 0.
// The scene data builds the pitch from these same numbers (and adds its physical tuning), so a rule about
// "off the pitch" and the boards a body bounces off can never disagree.

namespace match::pitch {

// The rectangle inside the boards, in which the ball counts as on the pitch (bounds inclusive).
inline constexpr float kHalfWidth = 5.0f;
inline constexpr float kHalfLength = 7.5f;

// The goal mouth between the posts, centred on each goal line (the posts stand at x = +-1.5 on the goal
// lines), and the net's depth behind it.
inline constexpr float kGoalHalfWidth = 1.5f;
inline constexpr float kGoalDepth = 1.0f;

inline constexpr float kDiscRadius = 0.4f;
inline constexpr float kBallRadius = 0.25f;

}  // namespace match::pitch
