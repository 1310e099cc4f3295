#pragma once
// The colours every screen of the game is drawn in, so a colour name means the same on every screen.
//
// Two kinds, told apart by their types: tints (engine::Color) colour texts and plain rectangles at draw
// time; faces (art::Color) are the base colours the generated panel, button and field pictures are drawn
// from, so each distinct face colour is one more cached picture.

#include "platform/render.h"
#include "scenes/art/color.h"

namespace scenes::palette {

// ---- Tints ----

// Headlines, amounts and scores.
inline constexpr engine::Color kGold(1.0f, 0.84f, 0.31f);
// Body text and names: a cool white that reads on the dark panels and the pitch alike.
inline constexpr engine::Color kBody(0.88f, 0.92f, 0.98f);
// The numbers drawn on the gold level star.
inline constexpr engine::Color kStarInk(0.35f, 0.16f, 0.0f);
// Typed digits on a light entry field, and the greyed example shown while it is empty.
inline constexpr engine::Color kEntryInk(0.08f, 0.14f, 0.27f);
inline constexpr engine::Color kPlaceholderInk(0.62f, 0.67f, 0.76f);
// Behind a dialog: dims everything below it and takes the touches meant for it.
inline constexpr engine::Color kShade(0.01f, 0.03f, 0.08f, 0.74f);
// The menu's strips along the top and bottom edges, over the stadium backdrop.
inline constexpr engine::Color kStrip(0.0f, 0.02f, 0.07f, 0.6f);
// The match's top bar over the stands: lighter than a dialog's shade, so the stands show through.
inline constexpr engine::Color kTopBar(0.03f, 0.08f, 0.16f, 0.72f);
// The turn clocks: the local player's side and the opponent's.
inline constexpr engine::Color kOwnClock(0.35f, 0.85f, 0.45f);
inline constexpr engine::Color kOpponentClock(1.0f, 0.45f, 0.35f);

// ---- Faces ----

// Panels and cards: dark glass with a light rim.
inline constexpr art::Color kPanelFill = art::Color::Hex(0x15284d);
inline constexpr art::Color kPanelRim = art::Color::Hex(0x4f79c4);
// Buttons and ribbons.
inline constexpr art::Color kOrange = art::Color::Hex(0xf08a00);
inline constexpr art::Color kAmber = art::Color::Hex(0xf2a516);
inline constexpr art::Color kGreen = art::Color::Hex(0x2e9d4f);
inline constexpr art::Color kBlue = art::Color::Hex(0x1f7fd6);
inline constexpr art::Color kPurple = art::Color::Hex(0x7b4fc4);
inline constexpr art::Color kRed = art::Color::Hex(0xd8382f);
inline constexpr art::Color kTeal = art::Color::Hex(0x12939a);
inline constexpr art::Color kSlate = art::Color::Hex(0x33466e);
// Wells sunk into a panel: the pill that carries an amount of coins or XP, and a row of a list.
inline constexpr art::Color kWell = art::Color::Hex(0x0b1730);
inline constexpr art::Color kGoldRim = art::Color::Hex(0x8a6a1c);
inline constexpr art::Color kRow = art::Color::Hex(0x0f1f3d);
inline constexpr art::Color kRowRim = art::Color::Hex(0x2c4a80);
// A light entry field the player types into.
inline constexpr art::Color kEntry = art::Color::Hex(0xf4f7fc);

}  // namespace scenes::palette
