/*
 * Draws the uvRect part of the texture over the object's whole rectangle in its final colour, or
 * nothing without a RectTransform.
 */
#include "platform/ui/raw_image.h"

#include "platform/ui/internal/ui_tree.h"
#include "platform/ui/rect_transform.h"

namespace engine {

void RawImage::Paint(ui_internal::PaintContext& context) {
  const RectTransform* r = rectTransform();
  if (!r) return;
  ui_internal::PaintRect(context, r->rect(), uvRect, texture.get(),
                         ui_internal::FinalColor(*this, color, context));
}

}  // namespace engine
