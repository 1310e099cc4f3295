#pragma once
// The stadium's ambience on one device: the kick-off whistle, the crowd, applause now and then and the
// rain. Nothing of it is synchronised; each device plays and
// rolls its own. It lives beside the match controller, which hands it the views it shows things on.

#include "platform/engine.h"

namespace match {

class MatchAmbience : public engine::Component {
 public:
  // The kick-off: the whistle half a second later, the crowd at once, and the first applause a minute or
  // so later; the applause then repeats for the scene's life.
  void PlayWhistle();
  void BlowWhistle();
  void PlayClap();
  // One roll at the match start: rain on `rain` with a chance set by the match settings' rain interval.
  void RollForRain(const engine::Ref<engine::GameObject>& rain);
  // Rain for two to five minutes.
  void Rain(const engine::Ref<engine::GameObject>& rain);
  void StopRain(const engine::Ref<engine::GameObject>& rain);
};

}  // namespace match
