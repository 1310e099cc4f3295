// What a player's save may still gain, kept with the record: every store applies the same rule, so a
// player is bounded alike whichever store serves them.
#pragma once

#include <cstdint>
#include <optional>

#include "cloud/storage.h"

namespace cloud {

// What a record may still gain. `minute` bounds the XP of events (the period gains) to a minute's worth
// at a time; `rise` bounds how far the total may climb, and keeps growing while the player is away (up
// to a day's worth), so the merge after an offline spell brings the gains made meanwhile; `day` bounds
// both over a day.
struct GainAllowance {
  std::int64_t minute = 0;
  std::int64_t rise = 0;
  std::int64_t day = 0;
};

// A stored record as the rule sees it: its total, and the allowance it kept at its last save, at `since`.
struct StoredGains {
  std::int64_t score = 0;
  GainAllowance kept;
  std::int64_t since = 0;
};

// The allowance `save` leaves, or nullopt when it asks for more than is left (the save is refused whole).
// `stored` is nullopt for a player's first save.
std::optional<GainAllowance> AllowSave(const std::optional<StoredGains>& stored, const ScoreSave& save,
                                       const GainBounds& bounds);

}  // namespace cloud
