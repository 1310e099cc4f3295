#pragma once
// Walking a canvas: the graphics in drawing order with the clip, alpha and input state that the objects
// above them give them; painting helpers for graphics; hit testing.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <optional>
#include <vector>

#include "platform/render/color.h"
#include "platform/render/painter.h"
#include "platform/render/rect.h"
#include "platform/render/texture.h"

namespace engine {
class Canvas;
class Device;
class GameObject;
class Graphic;
}  // namespace engine

namespace engine::ui_internal {

struct GraphicItem {
  Graphic* graphic = nullptr;
  std::optional<Rect> clip;  // screen pixels
  float alpha = 1.0f;
  bool blocksRaycasts = true;
  bool interactable = true;
};

// Active, enabled graphics below the canvas, in drawing order.
std::vector<GraphicItem> CollectGraphics(Canvas& canvas);

struct PaintContext {
  Painter& painter;
  glm::mat4 matrix;     // the graphic's local space to screen pixels
  float alpha;          // from canvas groups above
  float pixelsPerUnit;  // target pixels per local unit, for drawing text at its final size
  double time;          // the device's time, for blinking carets
};

// Colour of a graphic as painted: its colour, transition tint and group alpha.
Color32 FinalColor(const Graphic& graphic, const Color& color, const PaintContext& context);
// A quad covering `local` (in the graphic's space) with texture coordinates `uv`.
void PaintRect(PaintContext& context, const Rect& local, const Rect& uv, const Texture* texture,
               Color32 color);

struct Hit {
  Graphic* graphic;
  GameObject* object;
};
// Root canvases that take pointer events, topmost first.
std::vector<Canvas*> PointerCanvases(Device& device);
// Graphics under the point across every canvas, topmost first.
std::vector<Hit> RaycastAll(Device& device, glm::vec2 screenPoint);

}  // namespace engine::ui_internal
