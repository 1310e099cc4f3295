// What a push message may hold, for the send route and the push command alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cloud/push_settings.h"

namespace cloud {

// Why a message with this sender and text cannot be sent, or nullopt when it can. The sender is one line
// of printable UTF-8 (the game writes it into its log); the text is UTF-8 that may break lines.
std::optional<std::string> RefusePushMessage(std::string_view from, std::string_view text,
                                             const PushSettings& settings);

}  // namespace cloud
