#pragma once
// The room client: connection and matchmaking (NetworkClient), the reports of the room service
// (NetworkCallbacks), players and rooms, networked objects and their views (NetworkView), remote calls,
// position streaming (TransformStreamer) and the shared turn clock (TurnManager). Game code includes
// this header.

#include "platform/multiplayer/client_parameters.h"
#include "platform/multiplayer/connection_settings.h"
#include "platform/multiplayer/network_callbacks.h"
#include "platform/multiplayer/network_client.h"
#include "platform/multiplayer/network_errors.h"
#include "platform/multiplayer/network_instantiate.h"
#include "platform/multiplayer/network_view.h"
#include "platform/multiplayer/player.h"
#include "platform/multiplayer/properties.h"
#include "platform/multiplayer/room.h"
#include "platform/multiplayer/room_options.h"
#include "platform/multiplayer/rpc.h"
#include "platform/multiplayer/transform_streamer.h"
#include "platform/multiplayer/turn_manager.h"
