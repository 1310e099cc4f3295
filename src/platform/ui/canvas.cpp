#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/render/painter.h"
#include "platform/render/transform_matrix.h"
#include "platform/ui/graphic.h"
#include "platform/ui/internal/ui_tree.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"

namespace engine {
namespace {

// `parentRect` is the rectangle of the object's parent when it has one, so no rectangle climbs to the root.
void LayoutTree(GameObject& object, const Rect* parentRect) {
  const RectTransform* r = object.GetComponent<RectTransform>();
  if (r) r->RefreshWithin(parentRect);
  // Few objects hold a group: the kept answer of GetComponent spares the others a list.
  if (object.GetComponent<LayoutGroup>()) {
    for (LayoutGroup* group : object.GetComponents<LayoutGroup>()) {
      if (group->enabled) group->Arrange();
    }
  }
  // After the groups, which may have resized the object to its content.
  std::optional<Rect> own;
  if (r) own = r->RectWithin(parentRect);
  for (Transform* child : object.transform().children()) {
    if (child->gameObject().activeSelf()) LayoutTree(child->gameObject(), own ? &*own : nullptr);
  }
}

}  // namespace

float Canvas::scale() const {
  if (scaleMode == ScaleMode::kConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
  const ScaleInputs inputs{device().screen().width, device().screen().height, referenceResolution,
                           matchWidthOrHeight};
  if (inputs == scaleInputs_) return scale_;
  const float w = static_cast<float>(std::max(1, inputs.width));
  const float h = static_cast<float>(std::max(1, inputs.height));
  const float rw = std::max(1.0f, referenceResolution.x);
  const float rh = std::max(1.0f, referenceResolution.y);
  // Blending in log space, so matching halfway between a wide and a tall screen treats both alike.
  const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  scale_ = std::exp2(std::log2(w / rw) * (1 - m) + std::log2(h / rh) * m);
  scaleInputs_ = inputs;
  return scale_;
}

Rect Canvas::rootRect() const {
  const float s = scale();
  const float w = static_cast<float>(std::max(1, device().screen().width)) / s;
  const float h = static_cast<float>(std::max(1, device().screen().height)) / s;
  // The origin is the centre: a 1080 x 1920 screen at scale 1.5 gives a 720 x 1280 rectangle
  // starting at (-360, -640).
  return {-w * 0.5f, -h * 0.5f, w, h};
}

bool Canvas::isRootCanvas() const {
  for (Transform* t = transform().parent(); t; t = t->parent()) {
    if (t->gameObject().GetComponent<Canvas>()) return false;
  }
  return true;
}

Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  // Does not stop at the first canvas found; the last one on the way up is the outermost.
  for (Transform* t = transform().parent(); t; t = t->parent()) {
    if (Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
  }
  return root;
}

void Canvas::ApplyRootTransform() const {
  Transform& t = transform();
  const float s = scale();
  const glm::vec3 centre{static_cast<float>(device().screen().width) * 0.5f,
                         static_cast<float>(device().screen().height) * 0.5f, 0.0f};
  // Written only when different, so the transform's change count stays still on quiet frames.
  if (t.localScale() != glm::vec3(s, s, 1.0f)) t.SetLocalScale({s, s, 1.0f});
  if (t.parent()) {
    if (glm::any(glm::notEqual(t.position(), centre))) t.SetPosition(centre);
  } else if (t.localPosition() != centre) {
    t.SetLocalPosition(centre);
  }
  if (t.localRotation() != glm::quat(1, 0, 0, 0)) t.SetLocalRotation(glm::quat(1, 0, 0, 0));
}

void Canvas::Awake() {
  if (!gameObject().GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Canvas::Update() {
  if (isRootCanvas()) Layout();
}

void Canvas::Layout() {
  ApplyRootTransform();
  LayoutTree(gameObject(), nullptr);
}

void Canvas::DrawOverlay(Painter& painter) {
  if (!isRootCanvas()) return;
  Layout();
  const float pixelsPerUnit = scale() * painter.scale();
  std::optional<Rect> clip;
  // Matches the empty `clip` above, so the painter is called again only when an item's clip
  // differs from the one before.
  painter.SetClip(std::nullopt);
  for (const ui_internal::GraphicItem& item : ui_internal::CollectGraphics(*this)) {
    if (item.alpha <= 0) continue;
    if (item.clip != clip) {
      clip = item.clip;
      painter.SetClip(clip);
    }
    const Transform& t = item.graphic->transform();
    // Text is drawn at its final pixel size: the canvas scale times the object's own scale.
    const glm::vec3 own = t.lossyScale() / std::max(1e-6f, scale());
    // The canvas scale is divided out of `own` because pixelsPerUnit already contains it. With
    // canvas scale 1.5, painter scale 1 and an object scaled by 2, lossyScale is 3, own is 2 and
    // the result is 3. The larger axis counts, and abs covers mirrored objects.
    ui_internal::PaintContext context{painter, LocalToWorldMatrix(t), item.alpha,
                                      pixelsPerUnit * std::max(std::abs(own.x), std::abs(own.y)),
                                      device().time().time};
    item.graphic->Paint(context);
  }
  painter.SetClip(std::nullopt);
}

}  // namespace engine
