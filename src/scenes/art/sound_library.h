#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "scenes/art/sound.h"

namespace art {

// Every sound name the game plays, in the order of the sound table.
std::span<const std::string_view> SoundNames();

// The generated clip for a sound name; empty for a name the game does not have. The same name always gives
// the same samples. "background" is the menu music, "crowd" the stadium ambience and "tick" the waiting
// clock; those three are seamless loops.
std::optional<Sound> MakeSound(std::string_view name);

// Whether a clip's end runs straight into its start, so it may be played with loop on.
bool IsSeamlessLoop(std::string_view name);

}  // namespace art
