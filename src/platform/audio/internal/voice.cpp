/*
 * Computes a voice's state from its start time, pause time and the caller's clock reading; nothing
 * ticks between calls.
 */
#include "platform/audio/internal/voice.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine::internal {

double Voice::ClipSecondsPlayed(double now) const {
  const double until = pausedAt ? *pausedAt : now;
  // Started at 10 with pitch 2, a voice has played 6 clip seconds at 13; paused at 12, it stays at
  // 4.
  return std::max(0.0, until - startedAt) * pitch;
}

bool Voice::Finished(double now) const {
  assert(clip);
  const double length = clip->length();
  // An empty clip has nothing to repeat, looping or not.
  if (length <= 0) return true;
  return !loop && ClipSecondsPlayed(now) >= length;
}

double Voice::Position(double now) const {
  const double length = clip->length();
  if (length <= 0) return 0;
  const double played = ClipSecondsPlayed(now);
  return loop ? std::fmod(played, length) : std::min(played, length);
}

void Voice::Pause(double now) {
  if (!pausedAt) pausedAt = now;
}

void Voice::Resume(double now) {
  if (!pausedAt) return;
  // Moving the start past the pause keeps the played time unchanged: paused at 12 and resumed at
  // 15, a start of 10 becomes 13.
  startedAt += std::max(0.0, now - *pausedAt);
  pausedAt.reset();
}

}  // namespace engine::internal
