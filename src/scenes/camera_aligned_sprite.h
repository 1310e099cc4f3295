#pragma once
// Keeps a sprite lying flat on the ground with its top towards the top of the main camera's screen,
// whatever its parent does. The ball is drawn this way: its picture is lit from the top left, and it
// should look so on both players' screens, one of which is turned by 180 degrees.

#include "platform/engine.h"

namespace scenes {

class CameraAlignedSprite : public engine::Component {
 public:
  void Start() override { Align(); }
  void Update() override { Align(); }

 private:
  void Align();
};

}  // namespace scenes
