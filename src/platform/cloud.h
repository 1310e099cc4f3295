#pragma once
// The client of brevanta-cloud, the game's backend: identity credentials that are obtained lazily and
// may carry a social login (IdentityCredentials), and the client that invokes a backend function by name
// with a text payload and delivers its result on the main loop (FunctionClient). Game code includes
// this header.

#include "platform/cloud/function_client.h"
#include "platform/cloud/identity_credentials.h"
#include "platform/cloud/invoke_result.h"
