#pragma once
// The side of a device or a disc in the online match. The shot components of the match and of the
// tutorial both declare it as their own nested name; it lives here because the registry records that
// every mode shares carry it too.

#include <cstdint>

namespace core {

enum class PlayerType : int32_t {
  FIRSTPLAYER = 0,   // the room's master, which creates every networked object
  SECONDPLAYER = 1,  // the device that joined
};

}  // namespace core
