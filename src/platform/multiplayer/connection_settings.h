#pragma once
// Where the room service is and who this client is to it, as stored settings in the profile store.

#include <string>
#include <string_view>

namespace engine {
class Prefs;
class App;
}  // namespace engine

namespace engine::net {

struct ConnectionSettings {
  // Profile keys (texts) the settings are read from; absent keys give the defaults.
  static constexpr std::string_view kServerAddressKey = "rooms_server";
  static constexpr std::string_view kAppIdKey = "rooms_app_id";
  static constexpr std::string_view kAppVersionKey = "rooms_app_version";
  // A fleet's directory (http://HOST:PORT): when set, it names the service of each match and
  // serverAddress is not used.
  static constexpr std::string_view kDirectoryKey = "rooms_directory";
  static constexpr std::string_view kDefaultServerAddress = "127.0.0.1:5055";
  static constexpr std::string_view kDefaultAppId = "brevanta";

  std::string serverAddress = std::string(kDefaultServerAddress);  // HOST:PORT
  std::string directoryUrl;                                        // empty: no fleet, serverAddress
  std::string appId = std::string(kDefaultAppId);
  // Players only meet players of the same application id and version. Default: the build's label.
  std::string appVersion;

  static ConnectionSettings Load(const Prefs& prefs, const App& app);
};

}  // namespace engine::net
