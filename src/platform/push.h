#pragma once
// Push messages: the device's messaging client, the local stand-in for a phone's messaging service. It
// registers this running copy of the game with brevanta-cloud and receives the messages the operator
// sends, with the event model of a phone's messaging library: a dependency check that completes on a
// worker thread, then token-received and message-received events delivered on the main loop. Game code
// includes this header.
//
//   engine::push::PushClient* push = engine::push::PushClient::Find(device);
//   push->CheckAndFixDependenciesAsync("127.0.0.1:5080", [push](engine::push::DependencyStatus status) {
//     // on the client's worker thread
//     if (status == engine::push::DependencyStatus::Available) push->SubscribeMessageReceived(...);
//   });

#include "platform/push/push_client.h"
