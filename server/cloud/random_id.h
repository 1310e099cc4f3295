// Identifiers drawn from the system's entropy source, so nobody can guess another player's.
#pragma once

#include <string>

namespace cloud {

// An identity id: a random (version 4) UUID in its usual text form.
std::string NewIdentityId();
// A social user id: 16 decimal digits, the first not zero.
std::string NewSocialUserId();

}  // namespace cloud
