#pragma once
// The cloud copy of the profile as the device's progression reaches it: the upload hooks of
// LeaderBoardManager and its download land here, on the local player's record of ZQLeaderboards.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/profile_cloud.h"

namespace engine {
class Device;
}

namespace social {

namespace ZQModel {
class ZQLeaderboardLocalPlayer;
}

class ProfileCloudSync final : public core::ProfileCloud {
 public:
  // The device's instance, added on first use.
  static ProfileCloudSync& Ensure(engine::Device& device);

  explicit ProfileCloudSync(engine::Device& device) : device_(device) {}

  // Logged in, and the record downloaded for the account logged in now.
  bool IsReady() const override;

  void SetRecordNameAndAvatar(std::string_view name, int32_t avatar) override;
  void SetRecordCoins(int32_t coins) override;
  void SetRecordGems(int32_t gems) override;
  void SetRecordPoints(int32_t points) override;
  void Save(int32_t pointsDelta) override;
  void Download(std::function<void(bool ok)> done) override;

  // A login made before the game's persistent objects (the cloud client and the progression, which the
  // menu brings up) existed: once a scene brings them up, the login is linked and the copy downloaded,
  // as the menu does for a login it finds at start. Forgotten when that user is no longer logged in.
  void LinkWhenReady(std::string userId) { unlinkedUser_ = std::move(userId); }
  void SceneLoaded(engine::Device& device) override;

 private:
  ZQModel::ZQLeaderboardLocalPlayer* Record() const;

  engine::Device& device_;
  std::string unlinkedUser_;
};

}  // namespace social
