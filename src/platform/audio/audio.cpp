#include "platform/audio/audio.h"

#include <algorithm>
#include <cassert>

#include "platform/audio/audio_source.h"
#include "platform/audio/internal/backend.h"
#include "platform/audio/internal/mixer_backend.h"
#include "platform/engine/device.h"

namespace engine {

Audio::Audio(Device& device, AudioOptions options) : device_(device) {
  if (!options.headless) backend_ = internal::OpenMixerBackend(device_.log());
  if (!backend_) backend_ = internal::CreateNullBackend();
}

Audio::~Audio() {
  // The device destroys its objects before its subsystems, so this list is normally empty; a source
  // that is still here is cut loose rather than left pointing at a dead subsystem.
  for (AudioSource* source : std::vector<AudioSource*>(sources_)) source->Detach();
  assert(sources_.empty());
  backend_.reset();
}

AudioBackend Audio::backend() const {
  return backend_->kind();
}

std::vector<std::string> Audio::TakeStartedSounds() {
  std::vector<std::string> names(std::make_move_iterator(started_.begin()),
                                 std::make_move_iterator(started_.end()));
  started_.clear();
  return names;
}

void Audio::PollEvents(Device& /*device*/) {
  for (AudioSource* source : sources_) source->Refresh();
}

void Audio::Register(AudioSource& source) {
  assert(std::find(sources_.begin(), sources_.end(), &source) == sources_.end());
  sources_.push_back(&source);
}

void Audio::Unregister(AudioSource& source) {
  std::erase(sources_, &source);
}

void Audio::NoteStarted(const std::string& clipName) {
  device_.log().debug("audio: '{}' started", clipName);
  if (started_.size() >= kStartedRecordLimit) started_.pop_front();
  started_.push_back(clipName);
}

}  // namespace engine
