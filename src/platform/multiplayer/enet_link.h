#pragma once

#include "platform/multiplayer/link.h"

namespace engine::net {

// Links over ENet (channel 0 reliable and ordered, channel 1 unreliable and sequenced), timed by the
// steady clock. The peer timeout is the request's disconnect timeout.
LinkFactory EnetLinkFactory();

}  // namespace engine::net
