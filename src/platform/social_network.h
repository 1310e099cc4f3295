#pragma once
// The social network's client: the stand-in network that brevanta-cloud serves. Login state (logged in
// or not, user id, access token), login by name and password, logout, and graph requests; every answer
// is delivered on the device's main loop. Game code includes this header.

#include "platform/social_network/social_network.h"
