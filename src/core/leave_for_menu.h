#pragma once
// The trip home every mode makes: the menu scene is loaded and the advert manager (which outlives the
// scene) shows the banner again and, on leaving a match, the interstitial over the menu the load brings.
// A mode stops its own sounds and settles its own state (a room left, a stake returned) first.
//
//   core::LeaveForMenu(device());                                   // a match or the carrom board
//   core::LeaveForMenu(device(), {.interstitial = false});          // the daily challenge
//
// Without an advert manager (a build or a test without adverts) only the menu is loaded.

#include "platform/engine.h"

namespace core {

struct LeaveOptions {
  // A match ends with the interstitial; the daily challenge only brings the banner back.
  bool interstitial = true;
};

void LeaveForMenu(engine::Device& device, const LeaveOptions& options = {});

}  // namespace core
