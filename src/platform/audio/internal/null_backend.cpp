#include "platform/audio/internal/backend.h"

namespace engine::internal {
namespace {

// Nothing is heard, so there is nothing to start or stop; the sources' device-clock voices still
// run, which is all the game's sound rules look at.
class NullBackend final : public Backend {
 public:
  AudioBackend kind() const override { return AudioBackend::kNull; }
  VoiceHandle Start(const std::shared_ptr<const AudioClip>& /*clip*/, double /*pitch*/, bool /*loop*/,
                    float /*volume*/) override {
    return kSilentVoice;
  }
  void Stop(VoiceHandle /*voice*/) override {}
  void Pause(VoiceHandle /*voice*/) override {}
  void Resume(VoiceHandle /*voice*/) override {}
  void SetVolume(VoiceHandle /*voice*/, float /*volume*/) override {}
};

}  // namespace

std::unique_ptr<Backend> CreateNullBackend() {
  return std::make_unique<NullBackend>();
}

}  // namespace engine::internal
