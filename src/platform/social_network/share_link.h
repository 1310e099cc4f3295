#pragma once
// What the share-link dialog posts to the player's timeline (SocialNetwork::ShareLink). The answer's
// member "posted" is true when the player posted it, false when they closed the dialog.

#include <string>

#include "platform/social_network/dialog_result.h"

namespace engine::social {

struct ShareLinkContent {
  std::string link;  // an http or https address
  std::string title;
  std::string description;
  std::string picture;  // an http or https address, or empty
};

using ShareLinkResult = DialogResult;

}  // namespace engine::social
