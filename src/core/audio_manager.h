#pragma once
// The one sound player of the game: short sounds and the background music by name, for every mode.
// Created by the menu scene; the first copy survives every scene change (its players with it, so a
// looping sound keeps playing across scenes until someone stops it) and later copies remove their whole
// object at creation. The stored "audio" switch silences it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"

namespace core {

// One playable sound; the list is scene data. Several records with one name let that sound overlap
// with itself up to the number of records.
struct Sound {
  std::string name;
  std::shared_ptr<const engine::AudioClip> clip;
  float volume = 0;  // 0 to 1
  bool loop = false;
  float pitch = 1;
  // Made at start, one per record; absent before that.
  engine::Ref<engine::AudioSource> source;
};

class AudioManager : public engine::Component {
 public:
  static constexpr std::string_view PLAY_CLICK = "click";
  static constexpr std::string_view PLAY_BACKGROUND = "background";
  static constexpr std::string_view KICK = "kick";
  static constexpr std::string_view PLAY_HI_PILLAR = "hit_piller";  // (sic): not HIT_PILLAR's "hit_pillar"
  static constexpr std::string_view PLAY_WHISTLE = "whistle";
  static constexpr std::string_view PLAY_WHISTLE_SLOW = "whistle_slow";
  static constexpr std::string_view PLAY_GOALED = "goaled";
  static constexpr std::string_view PLAY_CROWD = "crowd";
  static constexpr std::string_view PLAY_CLAP = "clap";
  static constexpr std::string_view PLAY_FREEZE = "freeze";
  static constexpr std::string_view PLAY_CHAT = "chat";
  static constexpr std::string_view PLAY_PLAYER_TURN = "player_turn";
  static constexpr std::string_view PLAY_POINT_SCORED = "point_scored";
  static constexpr std::string_view PLAY_FOUL = "foul";
  static constexpr std::string_view PLAY_TICK = "tick";
  static constexpr std::string_view PLAYER_LEFT = "player_left";
  static constexpr std::string_view GAME_OVER = "gameover";
  static constexpr std::string_view PLAY_WIN = "win";
  static constexpr std::string_view PLAY_COIN_COLLECT = "coin_collect";
  static constexpr std::string_view PLAY_STRIKER_DRAG = "striker_drag";
  static constexpr std::string_view PLAY_HIT_CARD = "hit";
  static constexpr std::string_view HIT_PILLAR = "hit_pillar";
  static constexpr std::string_view PLAY_LOSE = "lost";

  // The surviving instance of the running device.
  // A per-device slot, not process-wide state.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline engine::PerDevice<AudioManager*> instance;
  static AudioManager* getInstance() { return instance; }

  std::vector<Sound> sounds;

  // Starts the first record of that name whose player exists and is not playing. Nothing happens when
  // "audio" is not 1, when every record of that name is playing (a playing sound is never restarted),
  // or when no record carries the name.
  void PlaySound(std::string_view name);
  // Stops the first record of that name whose player is playing. Ignores the "audio" switch.
  void StopSound(std::string_view name);
  // Whether any record of that name is playing; for tools and tests that observe the player.
  bool IsPlaying(std::string_view name) const;

  void Awake() override;
  // Makes one player per record, on this object.
  void Start() override;
  void OnDestroy() override;
};

}  // namespace core
