#pragma once
// The root of a user-interface tree, drawn over the 3D scene in a screen-space layer. Its rectangle covers
// the screen in canvas units: with kScaleWithScreenSize, the reference resolution (720 x 1280) is scaled to
// the screen, matching its width (matchWidthOrHeight 0), its height (1), or a blend of both.
//
// Canvases draw in increasing sortingOrder (equal orders in creation order); inside a canvas, objects draw in
// hierarchy order, children over their parent and later siblings over earlier ones. A canvas below another
// canvas is drawn as part of it.

#include <glm/vec2.hpp>

#include "platform/render/rect.h"
#include "platform/render/screen_overlay.h"

namespace engine {

class Canvas : public ScreenOverlay {
 public:
  enum class ScaleMode { kConstantPixelSize, kScaleWithScreenSize };

  ScaleMode scaleMode = ScaleMode::kScaleWithScreenSize;
  glm::vec2 referenceResolution{720.0f, 1280.0f};
  float matchWidthOrHeight = 0.0f;
  float scaleFactor = 1.0f;  // screen pixels per canvas unit with kConstantPixelSize
  int sortingOrder = 0;
  // Takes part in the event system's hit tests.
  bool receivesPointerEvents = true;

  // Screen pixels per canvas unit for the current screen.
  float scale() const;
  // The root rectangle in canvas units, centred on the canvas's position.
  Rect rootRect() const;
  bool isRootCanvas() const;
  Canvas* rootCanvas();

  // Lays out every rectangle below the canvas (layout groups included).
  void Layout();

  void Awake() override;
  // Lays out every frame, so sizes and positions are current for game code even when nothing is drawn.
  void Update() override;
  int overlayOrder() const override { return sortingOrder; }
  void DrawOverlay(Painter& painter) override;

  // Keeps a root canvas's transform on the screen: its pivot at the screen centre, scaled by scale().
  void ApplyRootTransform() const;

 private:
  // scale() for the inputs it was last computed from: every rectangle of a layout asks for it.
  struct ScaleInputs {
    int width = 0;
    int height = 0;
    glm::vec2 reference{0.0f};
    float match = -1.0f;
    bool operator==(const ScaleInputs&) const = default;
  };
  mutable ScaleInputs scaleInputs_;
  mutable float scale_ = 1.0f;
};

}  // namespace engine
