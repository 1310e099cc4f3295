#pragma once
// Product analytics: named events with a few values, appended one JSON line each to a file beside the
// player's profile and kept in memory for the session. Game code includes this header.

#include "platform/analytics/analytics.h"
