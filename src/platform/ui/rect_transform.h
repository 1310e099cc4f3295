#pragma once
// The rectangle of a user-interface object, laid out inside its parent's rectangle (the root canvas's
// rectangle covers the screen).
//
// The rectangle's size is (anchorMax - anchorMin) times the parent's size plus sizeDelta; its pivot sits at
// anchoredPosition from the anchor point (the point between the anchors chosen by the pivot). All lengths are
// canvas units (720 x 1280 reference pixels on a default canvas).
//
// The object's Transform stays the one true hierarchy: the rectangle writes the Transform's local position
// (so transform().position() of an interface object is its pivot in screen pixels), and when game code moves
// the Transform itself, the anchored position follows the move. Set positions through this component; a
// Transform position set before the rectangle first lays out is replaced by anchoredPosition.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/component.h"
#include "platform/render/animatable.h"
#include "platform/render/rect.h"

namespace engine {

class Canvas;

class RectTransform : public Component, public AnchoredPositionAnimatable {
 public:
  enum class Axis { kHorizontal, kVertical };

  glm::vec2 anchorMin() const { return anchorMin_; }
  glm::vec2 anchorMax() const { return anchorMax_; }
  glm::vec2 pivot() const { return pivot_; }
  glm::vec2 sizeDelta() const { return sizeDelta_; }
  glm::vec2 anchoredPosition() const;
  // Corners relative to the anchors: offsetMin = bottom-left, offsetMax = top-right.
  glm::vec2 offsetMin() const;
  glm::vec2 offsetMax() const;

  void SetAnchorMin(glm::vec2 v);
  void SetAnchorMax(glm::vec2 v);
  void SetAnchors(glm::vec2 min, glm::vec2 max);
  // Changing the pivot keeps the anchored position, so the rectangle moves around its new pivot.
  void SetPivot(glm::vec2 v);
  void SetAnchoredPosition(glm::vec2 v);
  void SetSizeDelta(glm::vec2 v);
  void SetOffsetMin(glm::vec2 v);
  void SetOffsetMax(glm::vec2 v);
  // Everything at once, the usual way scene code places a control.
  void Set(glm::vec2 anchorMinimum, glm::vec2 anchorMaximum, glm::vec2 pivotPoint, glm::vec2 position,
           glm::vec2 size);
  // Anchors at a single point of the parent (0..1), with the pivot there too.
  void Place(glm::vec2 anchorAndPivot, glm::vec2 position, glm::vec2 size);
  // Fills the parent minus margins.
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // The rectangle in the object's own space (the pivot at the origin).
  Rect rect() const;
  glm::vec2 size() const { return rect().size(); }
  // World corners: bottom-left, top-left, top-right, bottom-right. For a screen-space canvas, world space is
  // screen pixels with the origin bottom-left.
  void GetWorldCorners(glm::vec3 corners[4]) const;
  // The bounding box of the world corners.
  Rect screenRect() const;
  bool ContainsScreenPoint(glm::vec2 point) const;
  // A screen point in the object's own space (where rect() lives).
  glm::vec2 ScreenPointToLocal(glm::vec2 point) const;
  // The nearest canvas at or above this object.
  Canvas* canvas() const;

  // Brings the Transform and the rectangle into step (the canvas does it for everyone before drawing).
  void Refresh() const;
  // Refreshes every rectangle from the root canvas down to this one.
  void RefreshChain() const;
  // Refresh and rect() for a caller that knows the parent's rectangle (ParentRect, or null to find it):
  // a layout walking down the tree spares every rectangle the climb to the root.
  void RefreshWithin(const Rect* parentRect) const;
  Rect RectWithin(const Rect* parentRect) const;

  glm::vec2 animatedAnchoredPosition() const override { return anchoredPosition(); }
  void SetAnimatedAnchoredPosition(glm::vec2 position) override { SetAnchoredPosition(position); }

 private:
  Rect ParentRect() const;
  glm::vec2 AnchorReference(const Rect& parent) const;
  const Canvas* DrivingCanvas() const;

  glm::vec2 anchorMin_{0.5f, 0.5f};
  glm::vec2 anchorMax_{0.5f, 0.5f};
  glm::vec2 pivot_{0.5f, 0.5f};
  glm::vec2 sizeDelta_{100.0f, 100.0f};
  // Follows the Transform when game code moves it, hence mutable: reading a position may adopt a move.
  mutable glm::vec2 anchoredPosition_{0.0f};
  mutable std::uint64_t writtenChange_ = 0;
  mutable bool synced_ = false;
};

}  // namespace engine
