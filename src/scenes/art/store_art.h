#pragma once
// The striker store's pictures: the faces of an entry's button and the frame round the entry in use.

#include <string_view>

#include "scenes/art/color.h"
#include "scenes/art/image.h"

namespace art {

class FontLibrary;

// A glossy button of `width` x `height` pixels in `base` with `word` in bold white across it (none when
// `word` is empty or `fonts` is null: the face for sale carries its price as a label instead).
Image StoreButtonFace(FontLibrary* fonts, std::string_view word, Color base, int width, int height);

// A gold frame with rounded corners, open in the middle, of `width` x `height` pixels.
Image StoreSelector(int width, int height);

}  // namespace art
