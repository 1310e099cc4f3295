#pragma once
// Web requests of the game: HTTP on worker threads whose results are delivered on the device's main loop
// between frames (WebClient), and image download into a texture. Game code includes this header.

#include "platform/web/web_client.h"
#include "platform/web/web_request.h"
