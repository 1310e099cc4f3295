/*
 * Computes a rectangle from its parent's rectangle, the anchors, the pivot and a size delta, and
 * keeps the object's Transform at the matching position. Refresh is the meeting point: it takes in
 * moves made directly on the Transform, then writes back the position the anchors call for.
 * Setters refresh before and after changing a field. Queries in world or screen space first
 * refresh the whole chain of ancestors, while rect() needs only the stored fields and the parent's
 * rectangle.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/render/transform_matrix.h"
#include "platform/ui/canvas.h"

namespace engine {
namespace {

const RectTransform* ParentRectTransform(const Transform& t) {
  const Transform* parent = t.parent();
  return parent ? parent->gameObject().GetComponent<RectTransform>() : nullptr;
}

// The tolerance keeps float rounding alone from causing a position write in RefreshWithin.
bool Near(glm::vec2 a, glm::vec2 b) {
  return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f;
}

}  // namespace

const Canvas* RectTransform::DrivingCanvas() const {
  const Canvas* c = gameObject().GetComponent<Canvas>();
  return c && c->isRootCanvas() ? c : nullptr;
}

Rect RectTransform::ParentRect() const {
  if (const RectTransform* parent = ParentRectTransform(transform())) return parent->rect();
  // A canvas that has not woken yet has no rectangle of its own; it still covers the screen.
  if (const Transform* parent = transform().parent()) {
    if (const Canvas* c = parent->gameObject().GetComponent<Canvas>(); c && c->isRootCanvas())
      return c->rootRect();
  }
  return Rect{};
}

glm::vec2 RectTransform::AnchorReference(const Rect& parent) const {
  return parent.min() + parent.size() * glm::mix(anchorMin_, anchorMax_, pivot_);
}

Rect RectTransform::rect() const {
  return RectWithin(nullptr);
}

Rect RectTransform::RectWithin(const Rect* parentRect) const {
  if (const Canvas* c = DrivingCanvas()) return c->rootRect();
  const Rect parent = parentRect ? *parentRect : ParentRect();
  // The anchors' share of the parent plus the delta: with anchors 0 and 1, a parent 720 wide and a
  // delta of -40, the width is 680, running from -340 to 340 around a central pivot.
  const glm::vec2 size = (anchorMax_ - anchorMin_) * parent.size() + sizeDelta_;
  const glm::vec2 min = -pivot_ * size;
  return {min.x, min.y, size.x, size.y};
}

void RectTransform::Refresh() const {
  RefreshWithin(nullptr);
}

void RectTransform::RefreshWithin(const Rect* parentRect) const {
  Transform& t = transform();
  if (const Canvas* c = DrivingCanvas()) {
    c->ApplyRootTransform();
    // Recorded so that the canvas's own write is not later taken for an outside move.
    writtenChange_ = t.changeCount();
    synced_ = true;
    return;
  }
  const glm::vec2 reference = AnchorReference(parentRect ? *parentRect : ParentRect());
  const glm::vec3 local = t.localPosition();
  // Until the first sync the stored anchored position wins over whatever the Transform holds.
  if (synced_ && t.changeCount() != writtenChange_) {
    // Someone moved the Transform itself: the rectangle follows.
    anchoredPosition_ = glm::vec2(local) - reference;
  }
  const glm::vec2 wanted = reference + anchoredPosition_;
  if (!Near(glm::vec2(local), wanted)) t.SetLocalPosition({wanted, local.z});
  writtenChange_ = t.changeCount();
  synced_ = true;
}

void RectTransform::RefreshChain() const {
  // canvas() gives the nearest canvas, which may be nested; a root may also lack a RectTransform
  // and so be absent from the chain below.
  if (const Canvas* c = canvas(); c && c->isRootCanvas()) c->ApplyRootTransform();
  std::vector<const RectTransform*> chain;
  for (const RectTransform* r = this; r; r = ParentRectTransform(r->transform())) chain.push_back(r);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Refresh();
}

glm::vec2 RectTransform::anchoredPosition() const {
  Refresh();
  return anchoredPosition_;
}

// With anchored position 10, size delta 100 and pivot 0.5, offsetMin is -40 and offsetMax is 60.
glm::vec2 RectTransform::offsetMin() const {
  return anchoredPosition() - sizeDelta_ * pivot_;
}

glm::vec2 RectTransform::offsetMax() const {
  return anchoredPosition() + sizeDelta_ * (glm::vec2(1.0f) - pivot_);
}

void RectTransform::SetAnchorMin(glm::vec2 v) {
  SetAnchors(v, anchorMax_);
}
void RectTransform::SetAnchorMax(glm::vec2 v) {
  SetAnchors(anchorMin_, v);
}

void RectTransform::SetAnchors(glm::vec2 min, glm::vec2 max) {
  // Settles any outside move against the old anchors; after the change it would be measured from
  // the wrong reference point.
  Refresh();
  anchorMin_ = min;
  anchorMax_ = max;
  Refresh();
}

void RectTransform::SetPivot(glm::vec2 v) {
  Refresh();
  pivot_ = v;
  Refresh();
}

void RectTransform::SetAnchoredPosition(glm::vec2 v) {
  // Without this first refresh, a pending outside move would be picked up by the second one and
  // overwrite the new value.
  Refresh();
  anchoredPosition_ = v;
  Refresh();
}

void RectTransform::SetSizeDelta(glm::vec2 v) {
  Refresh();
  sizeDelta_ = v;
  Refresh();
}

void RectTransform::SetOffsetMin(glm::vec2 v) {
  const glm::vec2 offset = v - offsetMin();
  Refresh();
  // Moves the lower-left corner and leaves the upper-right in place. From position 10, delta 100,
  // pivot 0.5, setting -20 instead of -40 gives delta 80 and position 20, so offsetMax stays 60.
  sizeDelta_ -= offset;
  anchoredPosition_ += offset * (glm::vec2(1.0f) - pivot_);
  Refresh();
}

void RectTransform::SetOffsetMax(glm::vec2 v) {
  const glm::vec2 offset = v - offsetMax();
  Refresh();
  sizeDelta_ += offset;
  anchoredPosition_ += offset * pivot_;
  Refresh();
}

void RectTransform::Set(glm::vec2 anchorMinimum, glm::vec2 anchorMaximum, glm::vec2 pivotPoint,
                        glm::vec2 position, glm::vec2 size) {
  Refresh();
  anchorMin_ = anchorMinimum;
  anchorMax_ = anchorMaximum;
  pivot_ = pivotPoint;
  anchoredPosition_ = position;
  sizeDelta_ = size;
  Refresh();
}

// With both anchors at one point the parent's size drops out, so the size is used exactly as
// given.
void RectTransform::Place(glm::vec2 anchorAndPivot, glm::vec2 position, glm::vec2 size) {
  Set(anchorAndPivot, anchorAndPivot, anchorAndPivot, position, size);
}

// Arguments are insets from the parent's edges. Left 20 and right 40 in a parent 720 wide give
// position -10 and delta -60: a width of 660, shifted 10 to the left.
void RectTransform::Stretch(float left, float bottom, float right, float top) {
  Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {(left - right) * 0.5f, (bottom - top) * 0.5f},
      {-(left + right), -(bottom + top)});
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const Rect parent = ParentRect();
  const int i = axis == Axis::kHorizontal ? 0 : 1;
  glm::vec2 delta = sizeDelta_;
  // Solves the size formula of RectWithin for the delta: a size of 500 in a parent 720 wide with
  // anchors 0 and 1 needs -220.
  delta[i] = size - parent.size()[i] * (anchorMax_[i] - anchorMin_[i]);
  SetSizeDelta(delta);
}

void RectTransform::GetWorldCorners(glm::vec3 corners[4]) const {
  RefreshChain();
  const Rect r = rect();
  const glm::mat4 m = LocalToWorldMatrix(transform());
  const glm::vec2 local[4] = {
      {r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
  for (int i = 0; i < 4; ++i) corners[i] = glm::vec3(m * glm::vec4(local[i], 0.0f, 1.0f));
}

// The upright box around the four corners, so a rotated rectangle yields an area larger than
// itself.
Rect RectTransform::screenRect() const {
  glm::vec3 c[4];
  GetWorldCorners(c);
  glm::vec2 lo(c[0]), hi(c[0]);
  for (int i = 1; i < 4; ++i) {
    lo = glm::min(lo, glm::vec2(c[i]));
    hi = glm::max(hi, glm::vec2(c[i]));
  }
  return Rect::MinMax(lo, hi);
}

bool RectTransform::ContainsScreenPoint(glm::vec2 point) const {
  // An empty rectangle can collapse the edges to points, whose cross products are all zero and
  // would pass the test below.
  if (rect().empty()) return false;
  glm::vec3 c[4];
  GetWorldCorners(c);
  // Inside a convex quad: on the same side of all four edges (either winding, for mirrored scales).
  int positive = 0;
  int negative = 0;
  for (int i = 0; i < 4; ++i) {
    const glm::vec2 a(c[i]);
    const glm::vec2 b(c[(i + 1) % 4]);
    const float cross = (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x);
    if (cross > 0) ++positive;
    if (cross < 0) ++negative;
  }
  // A point exactly on an edge gives zero, which counts for neither side, so edges belong to the
  // rectangle.
  return positive == 0 || negative == 0;
}

glm::vec2 RectTransform::ScreenPointToLocal(glm::vec2 point) const {
  RefreshChain();
  return glm::vec2(transform().InverseTransformPoint({point, 0.0f}));
}

Canvas* RectTransform::canvas() const {
  for (Transform* t = &transform(); t; t = t->parent()) {
    if (Canvas* c = t->gameObject().GetComponent<Canvas>()) return c;
  }
  return nullptr;
}

}  // namespace engine
