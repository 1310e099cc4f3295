/*
 * Builds the advert pictures once as a hidden tree of interface nodes, then copies a plain state
 * struct onto it at each Show call. Build makes the banner, the interstitial and the video and
 * keeps references to the parts that change later. Show switches the three on or off independently
 * and refreshes the texts, colours, countdown and ball of those that are on. CloseRect reads the
 * same tree back, so it depends on what the last Show switched on. No timing or input is decided
 * here.
 */
#include "platform/ads/internal/house_ad_overlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <string>
#include <string_view>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"
#include "platform/ui.h"

namespace engine::ads::internal {
namespace {

// Above every scene's canvases, so an advert is never covered by the game's interface.
constexpr int kOverlayOrder = 30000;
constexpr float kBannerHeight = BANNER_STRIP_HEIGHT;

// What the house adverts promote: the game's other modes. Nothing else is ever shown.
struct Campaign {
  std::string_view headline;
  std::string_view body;
  std::string_view call;
  Color accent;
};

constexpr std::array<Campaign, 3> kCampaigns = {{
    {"CARROM FOR TWO", "One phone, two players: pot your pucks and cover the red queen. First to 9 wins.",
     "Tap PASS & PLAY CARROM in the menu", Color(0.85f, 0.45f, 0.12f)},
    {"DAILY CHALLENGE", "Three coins, three strikes, once a day. Pocket them all for the top reward.",
     "Tap VEZODI ZEREVE in the menu", Color(0.55f, 0.25f, 0.75f)},
    {"PLAY A FRIEND", "Create a private match and send its four-digit code to a friend.",
     "Tap PLAY WITH FRIENDS in the menu", Color(0.10f, 0.55f, 0.85f)},
}};

// The number wraps round the table: with three entries, 4 gives index 1, and -2 gives index 2
// because the sign is dropped before the remainder is taken.
const Campaign& CampaignAt(int index) {
  return kCampaigns[static_cast<std::size_t>(std::abs(index)) % kCampaigns.size()];
}

constexpr Color kInk(0.08f, 0.10f, 0.16f);
constexpr Color kPaper(0.97f, 0.97f, 0.95f);
constexpr Color kBadge(1.0f, 0.80f, 0.10f);

GameObject& Node(Device& device, std::string name, GameObject& parent) {
  GameObject& node = device.CreateGameObject(std::move(name), &parent.transform());
  node.AddComponent<RectTransform>();
  return node;
}

Image& Fill(GameObject& node, Color color, bool takesTouches) {
  auto& image = node.AddComponent<Image>();
  image.color = color;
  image.raycastTarget = takesTouches;
  return image;
}

Text& Label(Device& device, GameObject& parent, std::string name, int size, TextAnchor anchor, Color color,
            FontStyle style = FontStyle::kNormal) {
  GameObject& node = Node(device, std::move(name), parent);
  auto& text = node.AddComponent<Text>(std::string(), size, anchor);
  text.color = color;
  text.fontStyle = style;
  text.raycastTarget = false;
  return text;
}

// Dereferences without a check, so pass only nodes that have a RectTransform, as those made by
// Node do.
RectTransform& RectOf(GameObject& node) {
  return *node.GetComponent<RectTransform>();
}

// The close control: a button, so tools see a control there; its tap is read by the client itself,
// because the pointer is withheld from the interface while a full-screen advert is shown.
GameObject& CloseControl(Device& device, GameObject& parent) {
  GameObject& close = Node(device, "Close", parent);
  Fill(close, Color(0.15f, 0.15f, 0.18f, 0.92f), true);
  close.AddComponent<Button>();
  Text& label =
      Label(device, close, "Label", 30, TextAnchor::kMiddleCenter, Color::White(), FontStyle::kBold);
  label.text = "CLOSE  X";
  RectOf(label.gameObject()).Stretch();
  return close;
}

// An empty reference is skipped: the banner has no body or call line, yet goes through
// ShowCampaign like the other cards. Equal text is not written again, as Show repeats the same
// values.
void SetText(const Ref<Text>& text, std::string_view value) {
  if (text && text->text != value) text->text = std::string(value);
}

void SetActive(const Ref<GameObject>& object, bool active) {
  if (object && object->activeSelf() != active) object->SetActive(active);
}

// A white ball with a dark seam ring, drawn once.
std::shared_ptr<Texture> BallTexture() {
  constexpr int kSize = 64;
  auto texture = Texture::Create(kSize, kSize, Color::Clear());
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Measured from the pixel's centre, which keeps the ball symmetric: columns 31 and 32 lie at
      // -0.5 and +0.5. r is then the distance as a share of the 32-pixel radius.
      const float dx = static_cast<float>(x) + 0.5f - kSize / 2.0f;
      const float dy = static_cast<float>(y) + 0.5f - kSize / 2.0f;
      const float r = std::sqrt(dx * dx + dy * dy) / (kSize / 2.0f);
      if (r > 1.0f) continue;
      // The distance to the rim in pixels, cut to 0..1, serves as alpha and softens the last
      // pixel: r = 0.99 gives 0.01 * 32 = 0.32, while r = 0.9 gives 3.2 and so 1.
      const float edge = std::clamp((1.0f - r) * kSize / 2.0f, 0.0f, 1.0f);
      const bool seam = r > 0.55f && r < 0.65f;
      texture->SetPixel(x, y, seam ? Color(0.15f, 0.15f, 0.2f, edge) : Color(1, 1, 1, edge));
    }
  }
  texture->Apply();
  return texture;
}

// Rounded up, so the countdown reads 1 while 0.2 s are left and reaches 0 only when nothing is
// left; a negative rest also reads 0.
std::string Seconds(double left) {
  return std::to_string(static_cast<int>(std::ceil(std::max(0.0, left))));
}

}  // namespace

// Node names and nesting must agree with the path constants of the class, such as "Card" holding
// the interstitial's "Close" while the video's hangs directly under its screen. Each of the three
// parts ends switched off, and Show turns it on.
void HouseAdOverlay::Build() {
  GameObject& root = device_.CreateGameObject(ROOT);
  device_.DontDestroyOnLoad(root);
  auto& canvas = root.AddComponent<Canvas>();
  canvas.sortingOrder = kOverlayOrder;
  root_ = &root;

  // Banner: a slim strip across the screen's edge, one line of text beside the house badge.
  {
    GameObject& strip = Node(device_, "Banner", root);
    RectOf(strip).Set({0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, kBannerHeight});
    Fill(strip, kInk, false);
    GameObject& tile = Node(device_, "Accent", strip);
    RectOf(tile).Set({0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {16, 0});
    // The colour of campaign 0 only fills the place until ShowCampaign sets the one to be shown.
    banner_.accent = &Fill(tile, CampaignAt(0).accent, false);
    GameObject& badge = Node(device_, "Badge", strip);
    RectOf(badge).Place({1, 0.5f}, {-12, 0}, {170, 44});
    Fill(badge, kBadge, false);
    Text& badgeText = Label(device_, badge, "Text", 22, TextAnchor::kMiddleCenter, kInk, FontStyle::kBold);
    RectOf(badgeText.gameObject()).Stretch();
    badgeText.text = "HOUSE AD";
    Text& headline = Label(device_, strip, "Headline", 30, TextAnchor::kMiddleLeft, kBadge, FontStyle::kBold);
    // The margins keep the text off its neighbours: 32 clears the 16-wide accent tile, and 200
    // clears the badge, which takes 170 + 12 = 182.
    RectOf(headline.gameObject()).Stretch(32, 0, 200, 0);
    banner_.root = &strip;
    banner_.headline = &headline;
    strip.SetActive(false);
  }

  // Interstitial: a card over a dimmed screen that takes every touch.
  {
    GameObject& screen = Node(device_, "Interstitial", root);
    RectOf(screen).Stretch();
    Fill(screen, Color(0, 0, 0, 0.78f), true);
    GameObject& card = Node(device_, "Card", screen);
    RectOf(card).Place({0.5f, 0.5f}, {0, 0}, {620, 900});
    Fill(card, kPaper, true);
    GameObject& band = Node(device_, "Band", card);
    RectOf(band).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 300});
    interstitial_.accent = &Fill(band, CampaignAt(0).accent, false);
    Text& tag = Label(device_, band, "Tag", 26, TextAnchor::kUpperLeft, kPaper, FontStyle::kBold);
    RectOf(tag.gameObject()).Set({0, 1}, {1, 1}, {0, 1}, {36, -30}, {-260, 40});
    tag.text = "BREVANTA HOUSE AD";
    Text& headline =
        Label(device_, band, "Headline", 58, TextAnchor::kLowerLeft, Color::White(), FontStyle::kBold);
    RectOf(headline.gameObject()).Set({0, 0}, {1, 0}, {0, 0}, {36, 30}, {-72, 140});
    Text& body = Label(device_, card, "Body", 38, TextAnchor::kUpperLeft, kInk);
    // Sized against the 620 by 900 card: 540 wide and 900 - 560 = 340 tall, starting 340 below the
    // top and so 40 under the band. It ends at 680, just above the call line, whose top is at 900
    // - 210 = 690.
    RectOf(body.gameObject()).Set({0, 0}, {1, 1}, {0, 1}, {40, -340}, {-80, -560});
    Text& call = Label(device_, card, "Call", 32, TextAnchor::kMiddleCenter, kInk, FontStyle::kBold);
    RectOf(call.gameObject()).Set({0, 0}, {1, 0}, {0.5f, 0}, {0, 120}, {-60, 90});
    // The longest call is made smaller rather than cut.
    call.resizeTextForBestFit = true;
    call.resizeTextMinSize = 22;
    call.resizeTextMaxSize = 32;
    Text& clock = Label(device_, card, "Clock", 26, TextAnchor::kMiddleCenter, Color(0.35f, 0.35f, 0.4f));
    RectOf(clock.gameObject()).Set({0, 0}, {1, 0}, {0.5f, 0}, {0, 50}, {-60, 50});
    GameObject& close = CloseControl(device_, card);
    RectOf(close).Place({1, 1}, {-20, -20}, {210, 72});
    interstitial_.root = &screen;
    interstitial_.headline = &headline;
    interstitial_.body = &body;
    interstitial_.call = &call;
    interstitial_.clock = &clock;
    interstitial_.close = &close;
    screen.SetActive(false);
  }

  // Rewarded video: the whole screen, with its countdown and a bar of the video played.
  {
    GameObject& screen = Node(device_, "Rewarded Video", root);
    RectOf(screen).Stretch();
    Fill(screen, Color(0.03f, 0.03f, 0.05f), true);
    GameObject& frame = Node(device_, "Frame", screen);
    RectOf(frame).Place({0.5f, 0.5f}, {0, 90}, {660, 620});
    video_.accent = &Fill(frame, CampaignAt(0).accent, false);
    Text& tag = Label(device_, frame, "Tag", 26, TextAnchor::kUpperLeft, kPaper, FontStyle::kBold);
    RectOf(tag.gameObject()).Set({0, 1}, {1, 1}, {0, 1}, {30, -24}, {-60, 40});
    tag.text = "BREVANTA HOUSE AD - REWARDED VIDEO";
    Text& headline =
        Label(device_, frame, "Headline", 60, TextAnchor::kMiddleCenter, Color::White(), FontStyle::kBold);
    // One line whatever the campaign: the longest headline is made smaller rather than cut.
    headline.resizeTextForBestFit = true;
    headline.resizeTextMinSize = 30;
    headline.resizeTextMaxSize = 60;
    RectOf(headline.gameObject()).Set({0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 120}, {-60, 120});
    Text& body = Label(device_, frame, "Body", 36, TextAnchor::kUpperCenter, Color::White());
    // Starts 30 above the frame's middle, below the headline box, which reaches down to 120 - 60 =
    // 60. Moving either one needs the other checked.
    RectOf(body.gameObject()).Set({0, 0}, {1, 0.5f}, {0.5f, 1}, {0, 30}, {-80, -60});
    // The clip itself: a ball rolling across the frame as the video plays.
    GameObject& ball = Node(device_, "Ball", frame);
    RectOf(ball).Place({0.5f, 0.5f}, {0, 0}, {70, 70});
    Image& ballImage = ball.AddComponent<Image>(Sprite::Create(BallTexture(), 100.0f, {0.5f, 0.5f}));
    ballImage.raycastTarget = false;
    ball_ = &ball;
    GameObject& track = Node(device_, "Track", screen);
    // Offsets here count from the screen's middle: the frame ends at 90 - 310 = -220, the track
    // starts at -250 + 9 = -241 and the countdown at -330 + 40 = -290, so they stay apart.
    RectOf(track).Place({0.5f, 0.5f}, {0, -250}, {660, 18});
    Fill(track, Color(0.3f, 0.3f, 0.35f), false);
    GameObject& bar = Node(device_, "Played", track);
    // Pinned to the track's left end with no width; Show widens it to the right, up to the track's
    // full 660.
    RectOf(bar).Set({0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    progress_ = &Fill(bar, kBadge, false);
    Text& countdown =
        Label(device_, screen, "Countdown", 44, TextAnchor::kMiddleCenter, Color::White(), FontStyle::kBold);
    RectOf(countdown.gameObject()).Place({0.5f, 0.5f}, {0, -330}, {680, 80});
    Text& call = Label(device_, screen, "Call", 30, TextAnchor::kMiddleCenter, Color(0.8f, 0.8f, 0.85f));
    RectOf(call.gameObject()).Place({0.5f, 0.5f}, {0, -420}, {680, 80});
    GameObject& close = CloseControl(device_, screen);
    RectOf(close).Place({1, 1}, {-24, -40}, {210, 72});
    video_.root = &screen;
    video_.headline = &headline;
    video_.body = &body;
    video_.clock = &countdown;
    video_.call = &call;
    video_.close = &close;
    screen.SetActive(false);
  }
}

void HouseAdOverlay::ShowCampaign(Card& card, int campaign) const {
  const Campaign& c = CampaignAt(campaign);
  if (card.accent) card.accent->color = c.accent;
  SetText(card.headline, c.headline);
  SetText(card.body, c.body);
  // The video's call line carries the reward message that Show writes; putting the campaign's call
  // there first would change the text back and forth on every call.
  if (&card != &video_) SetText(card.call, c.call);
}

void HouseAdOverlay::Show(const OverlayState& state) {
  // Made at the first frame, so tools can ask about an advert that was never shown.
  if (!root_) Build();

  SetActive(banner_.root, state.banner);
  if (state.banner) {
    ShowCampaign(banner_, state.bannerCampaign);
    // The strip is anchored again only when its edge changes. The stored value starts at -1, which
    // matches neither position, so the first banner shown is always placed.
    if (shownBannerPosition_ != static_cast<int>(state.bannerPosition)) {
      shownBannerPosition_ = static_cast<int>(state.bannerPosition);
      // Anchors and pivot share this value, so the strip grows inwards from whichever edge it sits
      // on.
      const float edge = state.bannerPosition == AdPosition::kTop ? 1.0f : 0.0f;
      RectOf(*banner_.root).Set({0, edge}, {1, edge}, {0.5f, edge}, {0, 0}, {0, kBannerHeight});
    }
  }

  SetActive(interstitial_.root, state.interstitial);
  if (state.interstitial) {
    ShowCampaign(interstitial_, state.interstitialCampaign);
    SetText(interstitial_.clock, "Closes by itself in " + Seconds(state.interstitialLeft) + " s");
  }

  SetActive(video_.root, state.video);
  if (state.video) {
    ShowCampaign(video_, state.videoCampaign);
    SetText(video_.clock,
            state.rewardEarned ? "Reward earned!" : "Reward in " + Seconds(state.videoLeft) + " s");
    SetText(video_.call, state.rewardEarned ? "Close the video to collect it."
                                            : "Watch to the end to earn it; closing now earns nothing.");
    const float share = static_cast<float>(std::clamp(state.videoShare, 0.0, 1.0));
    if (progress_) RectOf(progress_->gameObject()).SetSizeDelta({660.0f * share, 0});
    if (ball_) {
      // The ball crosses from -260 to 260 and makes four hops of 40, since the absolute sine peaks
      // four times over the video. At a share of 0.125 it is at x = -195 on top of the first hop,
      // y = -150; at 0.5 it is at x = 0, back down at -190.
      RectOf(*ball_).SetAnchoredPosition(
          {-260.0f + 520.0f * share, -190.0f + 40.0f * std::abs(std::sin(share * 4.0f * glm::pi<float>()))});
    }
  }
}

// The video is asked first, so its control wins if both full-screen adverts are on. Before the
// first Show the references are empty and the result is nullopt, as it is when only the banner is
// showing.
std::optional<Rect> HouseAdOverlay::CloseRect() const {
  for (const Card* card : {&video_, &interstitial_}) {
    if (card->root && card->root->activeInHierarchy() && card->close) {
      return card->close->GetComponent<RectTransform>()->screenRect();
    }
  }
  return std::nullopt;
}

}  // namespace engine::ads::internal
