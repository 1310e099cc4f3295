/*
 * Schedules the match's sounds and rain with delayed calls on this component. PlayWhistle starts
 * the applause chain, in which PlayClap books its own next run. RollForRain decides once, and on a
 * hit Rain shows the object and books StopRain to hide it.
 */
#include "match/match_ambience.h"

#include "core/audio_manager.h"
#include "core/level_manager.h"
#include "core/scene_views.h"

namespace match {

using core::Show;
namespace {}  // namespace

void MatchAmbience::PlayWhistle() {
  Invoke("BlowWhistle", 0.5, [this] { BlowWhistle(); });
  core::PlaySound(core::AudioManager::PLAY_CROWD);
  Invoke("PlayClap", device().random().Range(60, 70), [this] { PlayClap(); });
}

void MatchAmbience::BlowWhistle() {
  core::PlaySound(core::AudioManager::PLAY_WHISTLE);
}

void MatchAmbience::PlayClap() {
  core::PlaySound(core::AudioManager::PLAY_CLAP);
  Invoke("PlayClap", device().random().Range(60, 180), [this] { PlayClap(); });
}

void MatchAmbience::RollForRain(const engine::Ref<engine::GameObject>& rain) {
  const core::LevelManager* settings = core::LevelManager::instance;
  const int every = settings ? settings->rainIntervals : 5;
  const int roll = device().random().Range(1, 15);
  // At an interval of 5, a roll of 10 brings rain and 7 does not. An interval of 0 means no rain,
  // and testing it first avoids a modulo by zero.
  if (every != 0 && roll % every == 0) Rain(rain);
}

void MatchAmbience::Rain(const engine::Ref<engine::GameObject>& rain) {
  Show(rain, true);
  // The lambda copies `rain`, since the reference parameter may be gone when it runs minutes
  // later.
  Invoke("StopRain", device().random().Range(120, 300), [this, rain] { StopRain(rain); });
}

void MatchAmbience::StopRain(const engine::Ref<engine::GameObject>& rain) {
  Show(rain, false);
}

}  // namespace match
