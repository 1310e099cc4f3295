#pragma once
// Adverts: the device's house-ads client. It serves Brevanta's own adverts for its other modes (a banner
// strip, an interstitial card, a rewarded video with a countdown), draws them over the game and reports
// their events from a worker thread, as a phone's ads library does. Game code includes this header.
//
//   engine::ads::AdsClient* ads = engine::ads::AdsClient::Find(device);
//   auto banner = ads->CreateBanner(std::string(engine::ads::HOUSE_BANNER_UNIT),
//   engine::ads::AdSize::Banner(),
//                                   engine::ads::AdPosition::kBottom, {.loaded = [] { /* any thread */ }});
//   banner->LoadAd();

#include "platform/ads/ads_client.h"
