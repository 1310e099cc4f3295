#pragma once

#include <memory>

#include "platform/audio/internal/backend.h"
#include "platform/log.h"

namespace engine::internal {

// Output through SDL_mixer on the default audio device, or null (with a log line saying why) when
// there is no usable device or another Audio of this process already owns SDL_mixer.
std::unique_ptr<Backend> OpenMixerBackend(Logger& log);

}  // namespace engine::internal
