#pragma once
// What the request dialog sends: an app request to friends the player chooses in the dialog
// (SocialNetwork::AppRequest). The network delivers it to each of them, who read it from the graph as
// "<request>_<their user id>" and delete it once acted on.
//
// A successful answer's members: "request" (the request's id) and "to" (the invited user ids joined by
// commas).

#include <string>

#include "platform/social_network/dialog_result.h"

namespace engine::social {

struct AppRequestContent {
  std::string message;
  // The most friends the player may choose; the network refuses more than 2.
  int maxRecipients = 2;
  // Handed to each recipient's copy as it is: the game's own meaning (a room code, "invite").
  std::string data;
  std::string title;
};

using AppRequestResult = DialogResult;

}  // namespace engine::social
