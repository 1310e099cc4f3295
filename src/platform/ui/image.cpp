/*
 * Turns a sprite, or a plain colour, into painted geometry in the local space of the object's
 * rectangle. Paint works out colour, texture coordinates and area once, then takes one of four
 * routes: nine slices, a whole rectangle, a cropped rectangle for linear fills, or a triangle fan
 * for radial ones. Partial fills cut positions and texture coordinates by the same fractions, so
 * they reveal the picture instead of squeezing it. The sliced and radial routes build their own
 * triangle lists, which PaintTriangles takes through the context's matrix.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "platform/render/painter.h"
#include "platform/ui/internal/ui_tree.h"
#include "platform/ui/rect_transform.h"

namespace engine {
namespace {

// The smaller ratio wins, so all the content stays inside: 200 by 100 in an area of 100 by 100
// scales by 0.5 to 100 by 50, centred with 25 free above and below. Empty content or an empty area
// returns the area unchanged, which also avoids dividing by zero.
Rect Fit(const Rect& area, glm::vec2 content) {
  if (content.x <= 0 || content.y <= 0 || area.empty()) return area;
  const float s = std::min(area.width / content.x, area.height / content.y);
  const glm::vec2 size = content * s;
  const glm::vec2 min = area.center() - size * 0.5f;
  return {min.x, min.y, size.x, size.y};
}

// A piece 64 pixels wide at x 32 of a 256 pixel texture covers 0.125 to 0.375. Without a sprite
// the full range comes back, and Paint pairs it with a null texture.
Rect UvOf(const Sprite& sprite) {
  if (!sprite) return {0, 0, 1, 1};
  const Rect px = sprite.textureRect();
  const float w = static_cast<float>(sprite.texture->width());
  const float h = static_cast<float>(sprite.texture->height());
  return {px.x / w, px.y / h, px.width / w, px.height / h};
}

glm::vec2 Lerp(const Rect& r, glm::vec2 t) {
  return r.min() + r.size() * t;
}

// The two lists run in parallel, three entries to a triangle, so uv must be at least as long as
// local.
void PaintTriangles(ui_internal::PaintContext& context, const Texture* texture,
                    const std::vector<glm::vec2>& local, const std::vector<glm::vec2>& uv, Color32 color) {
  std::vector<PaintVertex> out;
  out.reserve(local.size());
  for (std::size_t i = 0; i < local.size(); ++i) {
    out.push_back({glm::vec2(context.matrix * glm::vec4(local[i], 0.0f, 1.0f)), color, uv[i]});
  }
  context.painter.DrawTriangles(texture, out);
}

}  // namespace

void Image::SetNativeSize() {
  RectTransform* r = rectTransform();
  if (!r || !sprite) return;
  // At 100 pixels per unit one pixel is one canvas unit; at 200, a 64 pixel sprite becomes 32
  // units wide. A density of zero or less counts as 100.
  const float scale = 100.0f / (sprite.pixelsPerUnit > 0 ? sprite.pixelsPerUnit : 100.0f);
  r->SetSizeWithCurrentAnchors(RectTransform::Axis::kHorizontal, sprite.size().x * scale);
  r->SetSizeWithCurrentAnchors(RectTransform::Axis::kVertical, sprite.size().y * scale);
}

void Image::Paint(ui_internal::PaintContext& context) {
  const RectTransform* r = rectTransform();
  if (!r) return;
  const Color32 c = ui_internal::FinalColor(*this, color, context);
  const Texture* texture = sprite ? sprite.texture.get() : nullptr;
  const Rect uv = UvOf(sprite);
  Rect area = r->rect();
  if (preserveAspect && sprite && type != Type::kSliced) area = Fit(area, sprite.size());

  if (type == Type::kSliced && sprite && sprite.border != glm::vec4(0.0f)) {
    // Nine pieces: corners keep their size, edges stretch along one axis, the middle along both. Borders
    // shrink together when the rectangle is smaller than they are.
    const float unit = 100.0f / (sprite.pixelsPerUnit > 0 ? sprite.pixelsPerUnit : 100.0f);
    glm::vec4 b = sprite.border * unit;  // left, bottom, right, top in canvas units
    // Borders of 30 and 30 in a width of 40 give a factor of 2/3, so each becomes 20 and the
    // middle column vanishes. Each axis has its own factor.
    const float sx = b.x + b.z > area.width ? area.width / (b.x + b.z) : 1.0f;
    const float sy = b.y + b.w > area.height ? area.height / (b.y + b.w) : 1.0f;
    b.x *= sx;
    b.z *= sx;
    b.y *= sy;
    b.w *= sy;
    const glm::vec2 size = sprite.size();
    const float xs[4] = {area.xMin(), area.xMin() + b.x, area.xMax() - b.z, area.xMax()};
    const float ys[4] = {area.yMin(), area.yMin() + b.y, area.yMax() - b.w, area.yMax()};
    // Texture cuts use the border before scaling, so shrunken corners still show their whole
    // artwork.
    const float us[4] = {uv.xMin(), uv.xMin() + sprite.border.x / size.x * uv.width,
                         uv.xMax() - sprite.border.z / size.x * uv.width, uv.xMax()};
    const float vs[4] = {uv.yMin(), uv.yMin() + sprite.border.y / size.y * uv.height,
                         uv.yMax() - sprite.border.w / size.y * uv.height, uv.yMax()};
    std::vector<glm::vec2> local, uvs;
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 3; ++i) {
        // Drops pieces with no area, as when a border side is zero or two borders meet.
        if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
        const glm::vec2 p[4] = {
            {xs[i], ys[j]}, {xs[i + 1], ys[j]}, {xs[i + 1], ys[j + 1]}, {xs[i], ys[j + 1]}};
        const glm::vec2 t[4] = {
            {us[i], vs[j]}, {us[i + 1], vs[j]}, {us[i + 1], vs[j + 1]}, {us[i], vs[j + 1]}};
        for (int k : {0, 1, 2, 0, 2, 3}) {
          local.push_back(p[k]);
          uvs.push_back(t[k]);
        }
      }
    }
    PaintTriangles(context, texture, local, uvs, c);
    return;
  }

  // A sliced sprite without a border also ends here and is stretched over the whole area.
  if (type != Type::kFilled || fillAmount >= 1.0f) {
    ui_internal::PaintRect(context, area, uv, texture, c);
    return;
  }
  const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
  if (amount <= 0) return;
  if (fillMethod == FillMethod::kHorizontal || fillMethod == FillMethod::kVertical) {
    Rect part = area;
    Rect partUv = uv;
    if (fillMethod == FillMethod::kHorizontal) {
      // With amount 0.25, an area 200 wide starting at 0 keeps 0 to 50, or 150 to 200 when the
      // origin is kRight.
      part.width *= amount;
      partUv.width *= amount;
      if (fillOrigin == FillOrigin::kRight) {
        part.x = area.xMax() - part.width;
        partUv.x = uv.xMax() - partUv.width;
      }
    } else {
      part.height *= amount;
      partUv.height *= amount;
      if (fillOrigin == FillOrigin::kTop) {
        part.y = area.yMax() - part.height;
        partUv.y = uv.yMax() - partUv.height;
      }
    }
    ui_internal::PaintRect(context, part, partUv, texture, c);
    return;
  }

  // Radial fill: a fan from the centre, swept from the origin edge. Angles are measured clockwise from the
  // top; the sweep breaks at the rectangle's corners (45 degrees plus multiples of 90) so every triangle
  // ends on one edge.
  const float origin = fillOrigin == FillOrigin::kTop      ? 0.0f
                       : fillOrigin == FillOrigin::kRight  ? 90.0f
                       : fillOrigin == FillOrigin::kBottom ? 180.0f
                                                           : 270.0f;
  const float sweep = 360.0f * amount;
  const float sign = fillClockwise ? 1.0f : -1.0f;
  std::vector<float> stops{0.0f};
  for (int k = 0; k < 8; ++k) {
    // Sweep angles at which the absolute direction crosses a corner.
    float s = sign * (45.0f + 90.0f * static_cast<float>(k) - origin);
    // fmod keeps the sign of its first argument, so adding 360 and reducing again brings negative
    // angles into range: clockwise from the right, 45 - 90 = -45 becomes 315.
    s = std::fmod(std::fmod(s, 360.0f) + 360.0f, 360.0f);
    if (s > 0 && s < sweep) stops.push_back(s);
  }
  stops.push_back(sweep);
  std::sort(stops.begin(), stops.end());
  // The eight steps go round twice and find corners twice, with exactly equal values, so unique
  // can remove the repeats. A clockwise quarter fill from the top leaves 0, 45 and 90.
  stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
  auto boundary = [&](float s, glm::vec2& point, glm::vec2& texel) {
    const float a = glm::radians(origin + sign * s);
    const glm::vec2 d{std::sin(a), std::cos(a)};
    // Dividing by the larger component pushes the direction out to the square's edge, so 45
    // degrees lands on the corner (1, 1). Mapping the square onto the area afterwards keeps
    // corners at these angles for rectangles of any proportions.
    const glm::vec2 onSquare = d / std::max(std::abs(d.x), std::abs(d.y));  // on the square [-1, 1]^2
    const glm::vec2 t = (onSquare + glm::vec2(1.0f)) * 0.5f;
    point = Lerp(area, t);
    texel = Lerp(uv, t);
  };
  std::vector<glm::vec2> local, uvs;
  const glm::vec2 centre = area.center();
  const glm::vec2 centreUv = uv.center();
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    glm::vec2 p0, t0, p1, t1;
    boundary(stops[i], p0, t0);
    boundary(stops[i + 1], p1, t1);
    local.insert(local.end(), {centre, p0, p1});
    uvs.insert(uvs.end(), {centreUv, t0, t1});
  }
  PaintTriangles(context, texture, local, uvs, c);
}

}  // namespace engine
