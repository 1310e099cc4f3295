#pragma once
// Logging the player in to the social network and out again, with what the game does around it: a
// login is linked to the cloud identity, so the cloud functions act for that account, and the cloud
// copy of the profile follows the login. The login panel and the automation driver both come here.

#include <functional>
#include <string>

namespace engine {
class Device;
}

namespace social {

struct SocialLoginOutcome {
  // Why the login failed, in the social network's words; empty on success.
  std::string error;
  // A logout or a newer login overtook this one.
  bool cancelled = false;
  std::string userId;
  // The cloud copy of the profile was downloaded into the profile store after the login (which needs
  // the menu's progression and cloud client, as a login from the menu has).
  bool profileDownloaded = false;

  bool ok() const { return error.empty() && !cancelled; }
};

// Logs in as `name` (the device's social network is initialised on first use with the backend's
// address, the profile key "cloud_server"), links the login to the cloud identity and downloads the
// cloud copy of the profile, which recomputes the level. `done` runs on the main loop with the outcome,
// after the download when there was one. Before any menu has brought the cloud client up, the link and
// the download wait for the scene that does.
void LogIn(engine::Device& device, std::string name, std::string password,
           std::function<void(const SocialLoginOutcome&)> done);

// The same through the social network's own login form over the game. `answered` runs as soon as the
// network has answered (accepted, refused or cancelled by the player), before the link and the download;
// `done` runs as for LogIn, after the download when there was one. Nothing runs the second callback of a
// login that was refused or cancelled.
void LogInWithDialog(engine::Device& device, std::function<void(const SocialLoginOutcome&)> answered,
                     std::function<void(const SocialLoginOutcome&)> done);

// Logs out of the social network, unlinks the cloud identity and forgets the local cloud record.
void LogOut(engine::Device& device);

}  // namespace social
