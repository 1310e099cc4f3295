// The download of the local player's own record.
#include "cloud_api/envelope.h"
#include "core/leader_board_manager.h"
#include "core/profile_keys.h"
#include "platform/social_network.h"
#include "social/aws_lambda.h"
#include "social/zq_leaderboard_local_player.h"
#include "social/zq_leaderboards.h"

namespace social::ZQModel {

namespace {

// Logged in two cases: an empty answer for an account that is no longer the one logged in, and a
// record whose id is not that of the account logged in now.
constexpr std::string_view kAccountChanged =
    "Synchronisation issue detected. Logged Facebook account was different when request was initiated.";

}  // namespace

void ZQLeaderboards::FetchPlayerData(std::function<void(bool)> callback) {
  // The old record goes before the login check, so a caller finds a null localPlayer while the
  // request is under way, and also when nobody is logged in.
  localPlayer.reset();
  const engine::social::SocialNetwork& network = engine::social::SocialNetwork::Ensure(device_);
  if (!network.IsLoggedIn()) return;
  ZQLListingPayload request;
  request.min = 0;
  request.max = 0;
  request.userId = network.UserId();
  // The lambda holds a weak pointer, so a pending request does not keep the leaderboards alive,
  // and an answer that comes after they are gone is dropped. It carries its own copy of the user
  // id because the login can change before the answer arrives.
  AWSLambda::Invoke(core::LeaderBoardManager::ZQLFetchUserData, cloud_api::Envelope(request.ToJson().dump()),
                    [weak = weak_from_this(), userId = request.userId, callback = std::move(callback)](
                        const std::optional<engine::cloud::InvokeResult>& result) {
                      const std::shared_ptr<ZQLeaderboards> self = weak.lock();
                      if (!self) return;
                      std::optional<std::string> error;
                      if (!result) {
                        error = "no cloud client";
                      } else if (!result->ok()) {
                        error = *result->exception;
                      }
                      // With no result the payload is an empty string, but error is set then, and
                      // OnPlayerData returns on an error before it parses anything.
                      self->OnPlayerData(userId, error, result ? result->payload : std::string(), callback);
                    });
}

void ZQLeaderboards::OnPlayerData(const std::string& requestedUserId, const std::optional<std::string>& error,
                                  const std::string& payload, const std::function<void(bool)>& callback) {
  // Cleared again because an overlapping request may have filled it since; each failing path below
  // therefore leaves it null.
  localPlayer.reset();
  const auto report = [&](bool ok) {
    if (callback) callback(ok);
  };
  if (error) {
    device_.log().warn("Failed to fetch user details for id {}. Error: {}", requestedUserId, *error);
    return report(false);
  }
  const std::string& userNow = engine::social::SocialNetwork::Ensure(device_).UserId();
  // An answer that is not a user-details response at all must not pass for "no record yet": that
  // would make local progress the account's record and overwrite the cloud's at the next upload.
  const std::optional<ZQLUserDataResponse> response = ZQLUserDataResponse::Parse(payload);
  if (!response) {
    device_.log().warn("Leaderboard: Invalid user data JSON");
    return report(false);
  }
  if (response->details.empty()) {
    // The empty answer belongs to the account that asked; after a switch it says nothing about the
    // account logged in now.
    if (userNow != requestedUserId) {
      device_.log().warn("{}", kAccountChanged);
      return report(false);
    }
    device_.log().warn("Leaderboard: Empty user details");
    engine::Prefs& store = device_.prefs();
    // Stored before Refresh, which is handed the same store to fill the new record.
    core::profile::SetInt(store, core::profile::STRIKER, device_.random().Range(0, 2));
    auto record = std::make_shared<ZQLeaderboardLocalPlayer>();
    record->Refresh(store);
    record->rank = 0;
    record->id = requestedUserId;
    localPlayer = std::move(record);
    return report(true);
  }
  const std::optional<ZQLeaderboardPlayer> downloaded = ZQLeaderboardPlayer::Parse(response->details);
  if (!downloaded || downloaded->id.empty()) {
    device_.log().warn("Leaderboard: Invalid user data JSON");
    return report(false);
  }
  // The comparison is with the account logged in now, not the one that asked: another account's
  // record must not reach SaveLocally and overwrite this profile.
  if (downloaded->id != userNow) {
    device_.log().warn("{}", kAccountChanged);
    return report(false);
  }
  auto record = std::make_shared<ZQLeaderboardLocalPlayer>(*downloaded);
  record->SaveLocally(device_.prefs());
  localPlayer = std::move(record);
  report(true);
}

}  // namespace social::ZQModel
