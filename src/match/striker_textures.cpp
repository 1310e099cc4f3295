/*
 * Chooses design numbers with plain arithmetic and builds turned copies pixel by pixel. HalfTurn
 * goes through QuarterTurn twice, so a source that isn't square swaps its width and height and
 * then gets them back.
 */
#include "match/striker_textures.h"

#include <cassert>
#include <vector>

namespace match {

int OpponentDesignIndex(int opponentIndex, int localIndex) {
  if (opponentIndex != localIndex) return opponentIndex;
  return localIndex == 0 ? 1 : 0;
}

int DesignIndexOrDefault(int index, std::size_t count) {
  return index >= 0 && static_cast<std::size_t>(index) < count ? index : 0;
}

std::shared_ptr<engine::Texture> QuarterTurn(const engine::Texture& source) {
  const int w = source.width();
  const int h = source.height();
  const std::vector<engine::Color32> from = source.GetPixels32();  // rows bottom first
  std::vector<engine::Color32> to(from.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Pixel (y, w - 1 - x) of an image h pixels wide.
      const int nx = y;
      const int ny = w - 1 - x;
      // The copy's rows are h pixels long, not w. In a 3 x 2 source, pixel (0, 1) is from[3]; it
      // moves to column 1, row 2 of the 2 x 3 copy, which is to[5].
      to[static_cast<std::size_t>(ny) * static_cast<std::size_t>(h) + static_cast<std::size_t>(nx)] =
          from[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
    }
  }
  auto turned = std::make_shared<engine::Texture>(h, w);
  turned->name = source.name;
  turned->smooth = source.smooth;
  const bool sized = turned->SetPixels32(to);
  (void)sized;
  assert(sized && "a turned texture has the source's pixel count");
  turned->Apply();
  return turned;
}

std::shared_ptr<engine::Texture> HalfTurn(const engine::Texture& source) {
  return QuarterTurn(*QuarterTurn(source));
}

}  // namespace match
