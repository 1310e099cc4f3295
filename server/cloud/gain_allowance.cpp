#include "cloud/gain_allowance.h"

#include <algorithm>

namespace cloud {

namespace {

GainAllowance Accrued(const GainAllowance& kept, std::int64_t since, std::int64_t at, const GainBounds& b) {
  const std::int64_t elapsed = std::clamp<std::int64_t>(at - since, 0, 86400);
  return GainAllowance{std::min(b.per_minute, kept.minute + elapsed * b.per_minute / 60),
                       std::min(b.per_day, kept.rise + elapsed * b.per_minute / 60),
                       std::min(b.per_day, kept.day + elapsed * b.per_day / 86400)};
}

}  // namespace

std::optional<GainAllowance> AllowSave(const std::optional<StoredGains>& stored, const ScoreSave& save,
                                       const GainBounds& bounds) {
  const std::int64_t gain = save.period_delta;
  if (!stored) {
    // A first save brings the play before the first login.
    if (save.score > bounds.first_save || gain > bounds.per_minute) return std::nullopt;
    return GainAllowance{bounds.per_minute - gain, bounds.per_minute, bounds.per_day - gain};
  }
  // The total may fall (another device's older progress) at no cost. A rise and the period gain are the
  // same XP when both come, so the day pays for the larger of them.
  const std::int64_t rise = std::max<std::int64_t>(0, save.score - stored->score);
  GainAllowance left = Accrued(stored->kept, stored->since, save.at, bounds);
  if (gain > left.minute || rise > left.rise || std::max(rise, gain) > left.day) return std::nullopt;
  left.minute -= gain;
  left.rise -= rise;
  left.day -= std::max(rise, gain);
  return left;
}

}  // namespace cloud
