/*
 * Builds the room client's settings from the profile store, with a separate fallback for each key;
 * the version falls back to the label the app reports.
 */
#include "platform/multiplayer/connection_settings.h"

#include "platform/app.h"
#include "platform/prefs.h"

namespace engine::net {

ConnectionSettings ConnectionSettings::Load(const Prefs& prefs, const App& app) {
  ConnectionSettings settings;
  settings.serverAddress = prefs.GetString(kServerAddressKey, kDefaultServerAddress);
  settings.appId = prefs.GetString(kAppIdKey, kDefaultAppId);
  settings.directoryUrl = prefs.GetString(kDirectoryKey, "");
  settings.appVersion = prefs.GetString(kAppVersionKey, app.VersionLabel());
  return settings;
}

}  // namespace engine::net
