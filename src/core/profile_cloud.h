#pragma once
// The cloud copy of the player's profile as the progression's upload hooks reach it. The social layer
// adds its implementation to the device as a subsystem. Until one is added, and whenever it reports
// not ready (no social-network login, or the cloud copy not downloaded yet), every hook is a no-op.

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/engine.h"

namespace core {

class ProfileCloud : public engine::Subsystem {
 public:
  // Logged in to the social network and the cloud copy of the profile downloaded.
  virtual bool IsReady() const = 0;

  // Changes to the local record that an upload then carries.
  virtual void SetRecordNameAndAvatar(std::string_view name, int32_t avatar) = 0;
  virtual void SetRecordCoins(int32_t coins) = 0;
  // A purchase paid in gems lowers the record's gems before the next upload, or the merge (which never
  // lowers a balance) would bring the larger cloud value back into the store.
  virtual void SetRecordGems(int32_t gems) = 0;
  virtual void SetRecordPoints(int32_t points) = 0;

  // Merges the record with the profile store and uploads it. `pointsDelta` is the XP gained by the event
  // that caused the upload, or -1 for any other cause.
  virtual void Save(int32_t pointsDelta) = 0;

  // Downloads the logged-in player's cloud copy into the profile store; `done` gets whether it
  // succeeded. Without a login it only forgets the local copy and `done` is not called. A copy that
  // cannot be downloaded (one kept only to watch the uploads) reports failure.
  virtual void Download(std::function<void(bool ok)> done) {
    if (done) done(false);
  }
};

}  // namespace core
