// The stand-in social network's profile pictures: a PNG drawn from the user id, so every account has a
// picture of its own and the same one on every request.
#pragma once

#include <string>
#include <string_view>

namespace cloud {

// A `width` x `height` RGB PNG (sizes from 1 to kMaxPictureSide).
std::string RenderProfilePicture(std::string_view userId, int width, int height);
inline constexpr int kMaxPictureSide = 256;

}  // namespace cloud
