/*
 * Drives a pager of equally wide pages with the primary pointer. Start measures the window, spaces
 * the pages and opens the gate that Update checks; Update then turns the button's state into
 * paging state, glides, and has MoveTo place the pages. The drag works in two units: strip units
 * move the pages, while screen pixels are measured against the swipe threshold.
 */
#include "menu/create_profile.h"

#include "menu/carousel.h"

namespace menu {

std::vector<float> CreateProfile::Widths() const {
  return std::vector<float>(introImages.size(), wide);
}

void CreateProfile::Previous() {
  paging.StepBy(-1, Widths(), static_cast<float>(spaceBetweenProfileImages));
}

void CreateProfile::Next() {
  paging.StepBy(+1, Widths(), static_cast<float>(spaceBetweenProfileImages));
}

void CreateProfile::Start() {
  // The width has to be known before the pitch is computed; without a window the preset `wide` is
  // used.
  if (engine::RectTransform* window = cartoonWindow.get()) wide = window->size().x;
  const float pitch = wide + static_cast<float>(spaceBetweenProfileImages);
  for (std::size_t i = 0; i < introImages.size(); ++i) {
    if (engine::RectTransform* page = introImages[i].get())
      page->SetAnchoredPosition({pitch * static_cast<float>(i), 0.0f});
  }
  side = "right";
  paging.currentSelection = 1;
  paging.moveRight = true;
  startWelcomeScreen = true;
}

void CreateProfile::MoveTo() {
  const float pitch = wide + static_cast<float>(spaceBetweenProfileImages);
  std::vector<float> along;
  // With a width of 600, a gap of 30 and the strip at -630, the pages land at -630, 0 and 630.
  for (std::size_t i = 0; i < introImages.size(); ++i)
    along.push_back(paging.position + pitch * static_cast<float>(i));
  LayOutStrip(introImages, along, paging.Focused(), ScaleMin, ScaleMax, lastDeltaTime_, true);
  for (const auto& page : introImages) {
    if (engine::RectTransform* rect = page.get())
      rect->SetAnchoredPosition({rect->anchoredPosition().x, 0.0f});
  }
}

void CreateProfile::Update() {
  if (!startWelcomeScreen) return;
  engine::Input& input = device().input();
  auto* strip = gameObject().GetComponent<engine::RectTransform>();
  const float gap = static_cast<float>(spaceBetweenProfileImages);
  if (strip && input.GetMouseButtonDown(0)) {
    startX_ = input.mousePosition().x;
    startLocalX_ = strip->ScreenPointToLocal(input.mousePosition()).x;
    paging.positionDelta = 0;
    paging.lastPosition = paging.position;
    paging.processInput = true;
  } else if (strip && input.GetMouseButton(0) && paging.processInput) {
    paging.position = strip->ScreenPointToLocal(input.mousePosition()).x - startLocalX_ + paging.lastPosition;
    paging.Drag(input.mousePosition().x - startX_, Widths(), gap);
  } else if (input.GetMouseButtonUp(0)) {
    if (paging.processInput) paging.Drag(input.mousePosition().x - startX_, Widths(), gap);
    paging.Release();
  }
  side = paging.moveRight ? "right" : "left";
  // Kept in a member because MoveTo takes no argument and can also be called alone.
  lastDeltaTime_ = static_cast<float>(device().time().deltaTime);
  paging.Glide(lastDeltaTime_);
  MoveTo();
}

}  // namespace menu
