#include "platform/audio/internal/mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/audio/internal/pcm_conversion.h"
#include "platform/audio/internal/quiet_sound_library.h"

namespace engine::internal {
namespace {

constexpr int kInitialChannels = 16;
// Far beyond what any scene plays at once; past it a voice is timed but not heard.
constexpr int kMaxChannels = 256;
constexpr int kChunkFrames = 1024;  // about 23 ms at 44.1 kHz: low latency without underruns

int ToMixVolume(float volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// Converted samples and the mixer's header for them. Mix_QuickLoad_RAW does not copy, so the
// samples must outlive the header; both die together here, after every channel has let go.
struct Chunk {
  std::vector<std::uint8_t> pcm;
  Mix_Chunk* mix = nullptr;

  Chunk() = default;
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;
  ~Chunk() {
    if (mix) Mix_FreeChunk(mix);  // frees the header only: the chunk does not own `pcm`
  }
};

class MixerBackend final : public Backend {
 public:
  MixerBackend(Logger& log, PcmFormat format) : log_(log), format_(format) {
    channels_.resize(static_cast<std::size_t>(Mix_AllocateChannels(kInitialChannels)));
  }

  ~MixerBackend() override {
    Mix_HaltChannel(-1);
    channels_.clear();
    cache_.clear();  // every chunk header is freed before the mixer closes
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  MixerBackend(const MixerBackend&) = delete;
  MixerBackend& operator=(const MixerBackend&) = delete;

  AudioBackend kind() const override { return AudioBackend::kMixer; }

  VoiceHandle Start(const std::shared_ptr<const AudioClip>& clip, double pitch, bool loop,
                    float volume) override {
    assert(clip);
    std::shared_ptr<Chunk> chunk = ChunkFor(clip, pitch);
    if (!chunk) return kSilentVoice;
    const int index = ReserveChannel();
    if (index < 0) {
      log_.warn("audio: all {} channels are busy; '{}' is not heard", channels_.size(), clip->name());
      return kSilentVoice;
    }
    Channel& channel = channels_[static_cast<std::size_t>(index)];
    channel.volume = ToMixVolume(volume);
    Mix_Volume(index, channel.volume);  // before playing, so the first buffer is already at volume
    if (Mix_PlayChannel(index, chunk->mix, loop ? -1 : 0) < 0) {
      log_.warn("audio: cannot play '{}': {}", clip->name(), Mix_GetError());
      ++channel.generation;
      return kSilentVoice;
    }
    channel.used = true;
    channel.chunk = std::move(chunk);
    return static_cast<VoiceHandle>(channel.generation) << 16 | static_cast<VoiceHandle>(index + 1);
  }

  void Stop(VoiceHandle voice) override {
    Channel* channel = Find(voice);
    if (!channel) return;
    Mix_HaltChannel(IndexOf(voice));
    channel->used = false;
    channel->chunk.reset();
    ++channel->generation;  // the old handle no longer names this channel
  }

  void Pause(VoiceHandle voice) override {
    if (Find(voice)) Mix_Pause(IndexOf(voice));
  }

  void Resume(VoiceHandle voice) override {
    if (Find(voice)) Mix_Resume(IndexOf(voice));
  }

  void SetVolume(VoiceHandle voice, float volume) override {
    Channel* channel = Find(voice);
    if (!channel) return;
    const int mixVolume = ToMixVolume(volume);
    if (mixVolume == channel->volume) return;  // Mix_Volume takes the audio lock; skip it when idle
    channel->volume = mixVolume;
    Mix_Volume(IndexOf(voice), mixVolume);
  }

 private:
  // A channel stays reserved until the device clock ends its voice, even after the mixer has played
  // it out: the mixer runs on the wall clock and may finish first, and handing the channel to
  // another voice then would let the first voice's Stop silence the second.
  struct Channel {
    bool used = false;
    std::uint16_t generation = 0;
    int volume = MIX_MAX_VOLUME;
    std::shared_ptr<Chunk> chunk;
  };

  struct CacheEntry {
    std::weak_ptr<const AudioClip> clip;
    const AudioClip* key = nullptr;
    double pitch = 1;
    std::shared_ptr<Chunk> chunk;
  };

  static int IndexOf(VoiceHandle voice) { return static_cast<int>(voice & 0xffffu) - 1; }

  Channel* Find(VoiceHandle voice) {
    if (voice == kSilentVoice) return nullptr;
    const int index = IndexOf(voice);
    if (index < 0 || index >= static_cast<int>(channels_.size())) return nullptr;
    Channel& channel = channels_[static_cast<std::size_t>(index)];
    if (!channel.used || channel.generation != static_cast<std::uint16_t>(voice >> 16)) return nullptr;
    return &channel;
  }

  int ReserveChannel() {
    for (std::size_t i = 0; i < channels_.size(); ++i) {
      if (!channels_[i].used) return static_cast<int>(i);
    }
    const int current = static_cast<int>(channels_.size());
    if (current >= kMaxChannels) return -1;
    // Growing keeps the channels that are playing; only shrinking would halt any.
    const int grown = Mix_AllocateChannels(std::min(kMaxChannels, std::max(1, current * 2)));
    if (grown <= current) return -1;
    channels_.resize(static_cast<std::size_t>(grown));
    return current;
  }

  // One converted chunk per clip and pitch, shared by every channel that plays it.
  std::shared_ptr<Chunk> ChunkFor(const std::shared_ptr<const AudioClip>& clip, double pitch) {
    for (const CacheEntry& entry : cache_) {
      if (entry.key == clip.get() && entry.pitch == pitch && entry.clip.lock() == clip) return entry.chunk;
    }
    // A clip that is gone can never be asked for again (its address may be reused by a new clip,
    // which is why entries also keep a weak handle); drop its chunks once no channel plays them.
    std::erase_if(
        cache_, [](const CacheEntry& entry) { return entry.clip.expired() && entry.chunk.use_count() == 1; });

    auto pcm = ConvertClip(*clip, pitch, format_);
    if (!pcm) {
      log_.warn("audio: cannot convert '{}' for the output device: {}", clip->name(), SDL_GetError());
      return nullptr;
    }
    if (pcm->empty() || pcm->size() > UINT32_MAX) return nullptr;
    auto chunk = std::make_shared<Chunk>();
    chunk->pcm = std::move(*pcm);
    chunk->mix = Mix_QuickLoad_RAW(chunk->pcm.data(), static_cast<Uint32>(chunk->pcm.size()));
    if (!chunk->mix) {
      log_.warn("audio: cannot load '{}' into the mixer: {}", clip->name(), Mix_GetError());
      return nullptr;
    }
    cache_.push_back({clip, clip.get(), pitch, chunk});
    return chunk;
  }

  Logger& log_;
  const PcmFormat format_;
  std::vector<Channel> channels_;
  std::vector<CacheEntry> cache_;
};

}  // namespace

std::unique_ptr<Backend> OpenMixerBackend(Logger& log) {
  int frequency = 0;
  Uint16 format = 0;
  int channels = 0;
  // SDL_mixer has one output per process. The first Audio to open it keeps it; any other (a second
  // device in a test or an automation run) stays silent rather than share channels it does not own.
  if (Mix_QuerySpec(&frequency, &format, &channels) != 0) {
    log.info("audio: the output is in use by another device of this process; this one is silent");
    return nullptr;
  }
  QuietSoundLibrary();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log.info("audio: no audio device ({}); sounds are timed but not heard", SDL_GetError());
    return nullptr;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, kChunkFrames) != 0) {
    log.info("audio: cannot open the audio device ({}); sounds are timed but not heard", Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_QuerySpec(&frequency, &format, &channels);
  log.info("audio: {} Hz, {} channels on the '{}' driver", frequency, channels,
           SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
  return std::make_unique<MixerBackend>(log, PcmFormat{format, channels, frequency});
}

}  // namespace engine::internal
