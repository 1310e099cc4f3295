#pragma once
// The answer of one of the network's dialogs (the request dialog, the share-link dialog), as its client
// reports it: cancelled by the player, failed with the network's words, or the network's raw answer and
// its members.

#include <nlohmann/json.hpp>
#include <string>

namespace engine::social {

struct DialogResult {
  // The player closed the dialog without sending, or a logout closed it.
  bool cancelled = false;
  // Why it failed; empty otherwise.
  std::string error;
  // The network's answer as it came (for a cancelled dialog, the dialog's own answer).
  std::string rawResult;
  // The answer's members when it is a JSON object; null otherwise.
  nlohmann::json resultDictionary;

  bool ok() const { return !cancelled && error.empty(); }
};

}  // namespace engine::social
