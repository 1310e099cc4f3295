/*
 * Flattens a canvas's object tree into a list of graphics in drawing order, tests screen points
 * against that list, and helps graphics paint themselves. Clip, alpha and input flags gather on
 * the way down and are stored with each graphic as it is reached. Hit testing reads the list
 * backwards, canvas by canvas, so what is drawn last is tried first.
 */
#include "platform/ui/internal/ui_tree.h"

#include <algorithm>
#include <glm/vec4.hpp>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/rect_mask_2d.h"
#include "platform/ui/rect_transform.h"

namespace engine::ui_internal {
namespace {

struct State {
  std::optional<Rect> clip;
  float alpha = 1.0f;
  bool blocksRaycasts = true;
  bool interactable = true;
};

// The state is passed by value, so what an object adds reaches its own subtree but not its
// siblings. Groups are applied before graphics are added, so a CanvasGroup also affects graphics
// on its own object.
void Visit(GameObject& object, State state, std::vector<GraphicItem>& out) {
  for (CanvasGroup* group : object.GetComponents<CanvasGroup>()) {
    if (!group->enabled) continue;
    // Drops everything gathered so far: under an alpha of 0.5, a group of 0.4 normally gives 0.2,
    // but with this flag it gives 0.4.
    if (group->ignoreParentGroups) {
      state.alpha = group->alpha;
      state.blocksRaycasts = group->blocksRaycasts;
      state.interactable = group->interactable;
    } else {
      state.alpha *= group->alpha;
      state.blocksRaycasts = state.blocksRaycasts && group->blocksRaycasts;
      state.interactable = state.interactable && group->interactable;
    }
  }
  for (Graphic* graphic : object.GetComponents<Graphic>()) {
    if (graphic->enabled)
      out.push_back({graphic, state.clip, state.alpha, state.blocksRaycasts, state.interactable});
  }
  // Masks come after the object's own graphics were added, so a mask clips its children but not a
  // graphic beside it. Nested masks intersect.
  for (RectMask2D* mask : object.GetComponents<RectMask2D>()) {
    if (!mask->enabled) continue;
    if (const RectTransform* r = object.GetComponent<RectTransform>()) {
      const Rect area = r->screenRect();
      state.clip = state.clip ? state.clip->Intersect(area) : area;
    }
  }
  for (Transform* child : object.transform().children()) {
    if (child->gameObject().activeSelf()) Visit(child->gameObject(), state, out);
  }
}

bool PassesFilters(const Graphic& graphic, const Canvas& canvas, glm::vec2 point) {
  for (const Transform* t = &graphic.transform(); t; t = t->parent()) {
    for (const auto& component : t->gameObject().components()) {
      if (!component->IsAlive() || !component->enabled) continue;
      if (const auto* filter = dynamic_cast<const ICanvasRaycastFilter*>(component.get())) {
        if (!filter->IsRaycastLocationValid(point)) return false;
      }
    }
    // Checked after the canvas's own components, so filters on the canvas object count and those
    // above it do not.
    if (&t->gameObject() == &canvas.gameObject()) break;
  }
  return true;
}

}  // namespace

std::vector<GraphicItem> CollectGraphics(Canvas& canvas) {
  std::vector<GraphicItem> items;
  if (canvas.gameObject().activeInHierarchy()) Visit(canvas.gameObject(), State{}, items);
  return items;
}

Color32 FinalColor(const Graphic& graphic, const Color& color, const PaintContext& context) {
  Color c = color * graphic.transitionTint();
  c.a *= context.alpha;
  return c.To32();
}

void PaintRect(PaintContext& context, const Rect& local, const Rect& uv, const Texture* texture,
               Color32 color) {
  if (local.width == 0 || local.height == 0) return;
  const glm::vec2 points[4] = {{local.xMin(), local.yMin()},
                               {local.xMax(), local.yMin()},
                               {local.xMax(), local.yMax()},
                               {local.xMin(), local.yMax()}};
  glm::vec2 corners[4];
  for (int i = 0; i < 4; ++i) corners[i] = glm::vec2(context.matrix * glm::vec4(points[i], 0.0f, 1.0f));
  const glm::vec2 uvs[4] = {
      {uv.xMin(), uv.yMin()}, {uv.xMax(), uv.yMin()}, {uv.xMax(), uv.yMax()}, {uv.xMin(), uv.yMax()}};
  context.painter.DrawQuad(texture, corners, uvs, color);
}

std::vector<Canvas*> PointerCanvases(Device& device) {
  std::vector<Canvas*> canvases;
  device.ForEachObjectOfType<Canvas>([&](Canvas& c) {
    // Graphics of a nested canvas are already collected through its root; listing it too would
    // report them twice.
    if (c.enabled && c.receivesPointerEvents && c.isRootCanvas()) canvases.push_back(&c);
  });
  // The renderer draws canvases in increasing order, ties in creation order; the topmost comes last.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  // Ties flip as well: A and B at order 0 and C at 5 sort to A, B, C and come out as C, B, A.
  std::reverse(canvases.begin(), canvases.end());
  return canvases;
}

std::vector<Hit> RaycastAll(Device& device, glm::vec2 point) {
  std::vector<Hit> hits;
  for (Canvas* canvas : PointerCanvases(device)) {
    // Clips and hits are tested against current rectangles, so the layout must run before
    // collecting.
    canvas->Layout();
    const std::vector<GraphicItem> items = CollectGraphics(*canvas);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      Graphic& g = *it->graphic;
      // The interactable flag is not consulted, so a graphic under a locked group is still hit.
      if (!g.raycastTarget || !it->blocksRaycasts) continue;
      if (it->clip && !it->clip->Contains(point)) continue;
      if (!g.Raycast(point) || !PassesFilters(g, *canvas, point)) continue;
      hits.push_back({&g, &g.gameObject()});
    }
  }
  return hits;
}

}  // namespace engine::ui_internal
