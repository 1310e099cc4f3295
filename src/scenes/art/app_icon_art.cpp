#include "scenes/art/app_icon_art.h"

#include "scenes/art/ball_art.h"
#include "scenes/art/canvas.h"
#include "scenes/art/shape.h"
#include "scenes/art/striker_art.h"

namespace art {

Image AppIcon(int size) {
  const float s = static_cast<float>(size);
  Image icon(size, size);
  Canvas canvas(icon);
  // A rounded tile of grass with its centre circle: the first thing a player sees of a match.
  const Rect tile{s * 0.04f, s * 0.04f, s * 0.92f, s * 0.92f};
  canvas.FillSoft(Shape::RoundRect({tile.x + s * 0.01f, tile.y + s * 0.02f, tile.w, tile.h}, s * 0.2f),
                  s * 0.02f, Color::Hex(0x000000, 90));
  canvas.FillRoundRect(tile, s * 0.2f, Color::Hex(0x3f9b3a));
  canvas.FillRect({tile.x, s * 0.5f - s * 0.012f, tile.w, s * 0.024f}, Color::Hex(0xffffff, 170));
  canvas.StrokeCircle({s * 0.5f, s * 0.5f}, s * 0.24f, s * 0.024f, Color::Hex(0xffffff, 170));
  // The player's disc about to strike the ball on the centre spot.
  const int disc = static_cast<int>(s * 0.46f);
  const glm::vec2 discCorner{s * 0.14f, s * 0.36f};
  canvas.FillSoft(
      Shape::Circle(discCorner + glm::vec2(disc * 0.5f + s * 0.02f, disc * 0.5f + s * 0.035f), disc * 0.5f),
      s * 0.03f, Color::Hex(0x000000, 90));
  canvas.DrawImage(StrikerDesign(0, disc), discCorner);
  const int ball = static_cast<int>(s * 0.26f);
  const glm::vec2 ballCorner{s * 0.6f, s * 0.2f};
  canvas.DrawImage(BallShadowTexture(ball + ball / 5), ballCorner + glm::vec2(s * 0.01f, s * 0.03f));
  canvas.DrawImage(BallTexture(ball), ballCorner);
  return icon;
}

}  // namespace art
