#pragma once
// Audio: clips, the AudioSource component that plays them, and the per-device Audio subsystem that
// sends them to SDL_mixer or, with no audio device, only times them.

#include "platform/audio/audio.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
