#pragma once
// A photo cut to the disc it is shown in: the avatar frames of the game are round, while the pictures a
// player's social account has are square (or any shape), so their corners would stand out of the frame.

#include <memory>

#include "platform/render/sprite.h"
#include "platform/render/texture.h"

namespace engine {

// The largest centred square of `photo`, transparent outside its inscribed circle with an edge one
// pixel soft; inside, the photo's pixels unchanged. A new texture: `photo` is left as it is.
std::shared_ptr<Texture> DiscPicture(const Texture& photo);
// DiscPicture as a sprite of the whole disc, pivot at its centre: a downloaded photo ready for an Image.
Sprite DiscSprite(const Texture& photo);

}  // namespace engine
