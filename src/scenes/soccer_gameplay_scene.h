#pragma once
// The online match's scene, "soccergameplay", and the network templates its controller creates: the dot
// holder "Trajectory Dots", the two sides' discs and the ball "SoccerBall".

#include <string_view>

#include "core/scene_names.h"
#include "platform/engine.h"

namespace scenes {

inline constexpr std::string_view kSoccerGameplayScene = core::scene::kSoccerGameplay;
// The disc templates, one per side: a template fixes its disc's side, since creations carry no data.
inline constexpr std::string_view kFirstPlayerDisc = "FirstPlayerDisc";
inline constexpr std::string_view kSecondPlayerDisc = "SecondPlayerDisc";

// Registers the scene and its templates.
void RegisterSoccerGameplay(engine::SceneCatalog& catalog);

// The builders, for tools and tests that build parts on their own.
void BuildSoccerGameplay(engine::Device& device);
void BuildTrajectoryDots(engine::GameObject& root);
void BuildFirstPlayerDisc(engine::GameObject& root);
void BuildSecondPlayerDisc(engine::GameObject& root);
void BuildSoccerBall(engine::GameObject& root);

// Parts the tutorial shares: the physics, camera, pitch and goals; a disc's body, collider and look
// without its shot or network parts; the ball's body, collider and picture likewise.
void BuildPitchWithGoals(engine::Device& device);
void BuildDiscBody(engine::GameObject& root);
void BuildBallBody(engine::GameObject& root);

// Points the first player's camera straight down at the pitch from high enough that the boards and both
// goals fit the screen of `device`, whatever its proportions.
void FrameThePitch(engine::Device& device, engine::GameObject& cameraObject);

}  // namespace scenes
