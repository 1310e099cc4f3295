// The "pic" property a device publishes before it enters a room: the other device shows the social photo
// only of a logged-in player who chose it, and a built-in picture otherwise.
#include <gtest/gtest.h>

#include "core/profile_keys.h"
#include "match/network_room_manager.h"
#include "platform/prefs.h"

namespace {

TEST(PictureReference, TheSocialIdOnlyForALoggedInPlayerShowingThePhoto) {
  struct Case {
    const char* what;
    std::optional<int> avatar;  // none: the key is absent
    const char* userId;
    const char* pic;
  };
  const Case cases[] = {
      {"a guest's built-in picture", 3, "", "Empty:3"},
      {"an absent avatar is the first picture", std::nullopt, "", "Empty:0"},
      {"logged in with a built-in picture", 2, "1234567890123456", "Empty:2"},
      {"logged in and showing the photo", -1, "1234567890123456", "1234567890123456"},
      {"the photo's index without a login", -1, "", "Empty:-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto prefs = engine::Prefs::OpenInMemory();
    if (c.avatar) core::profile::SetInt(*prefs, core::profile::AVATAR, *c.avatar);
    EXPECT_EQ(match::NetworkRoomManager::PictureReference(*prefs, c.userId), c.pic);
  }
}

}  // namespace
