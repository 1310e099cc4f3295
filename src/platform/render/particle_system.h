#pragma once
// A small particle effect: coloured quads (confetti, sparks, rain streaks) emitted from a box around the
// object into a cone, living for a while under gravity and drag, drawn facing the camera. Particles live in
// world space, so an emitter that moves leaves its particles behind.
//
// With playOnAwake the effect starts before the object's first frame, and again whenever the object is
// shown after being hidden; Play and Stop control it directly.
// Each system draws from its own seeded generator, so effects never disturb the game's random numbers and
// every run draws the same pictures.

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <random>
#include <vector>

#include "platform/render/color.h"
#include "platform/render/drawable.h"
#include "platform/render/texture.h"

namespace engine {

class ParticleSystem : public Drawable {
 public:
  float duration = 1.0f;  // seconds of emission per cycle
  bool looping = false;
  bool playOnAwake = true;
  float startLifetime = 1.0f;
  float startSpeedMin = 1.0f;
  float startSpeedMax = 2.0f;
  float startSizeMin = 0.1f;  // world units, the quad's width
  float startSizeMax = 0.15f;
  float aspectRatio = 1.0f;  // height over width; confetti uses about 0.5, rain about 6
  std::vector<Color> startColors =
      std::vector<Color>(1, Color::White());  // each particle takes one at random
  float rateOverTime = 20.0f;                 // particles per second while emitting
  int burstCount = 0;                         // particles emitted at once at the start of each cycle
  int maxParticles = 500;
  glm::vec3 gravity{0.0f};                // world units per second squared
  float drag = 0.0f;                      // fraction of speed lost per second
  glm::vec3 direction{0.0f, 1.0f, 0.0f};  // local emission axis
  float spreadAngle = 25.0f;              // degrees from the axis
  glm::vec3 shapeSize{0.0f};              // local box the particles start in
  float spinMin = 0.0f;                   // degrees per second
  float spinMax = 0.0f;
  bool fadeOut = true;  // alpha falls to 0 over each particle's life
  std::shared_ptr<Texture> texture;
  std::uint32_t randomSeed = 1;

  void Play();
  // Ends emission; living particles finish their lives unless `clear`.
  void Stop(bool clear = false);
  void Clear() { particles_.clear(); }
  // From Play until Stop, or until a single cycle has ended and its last particle died.
  bool isPlaying() const;
  bool isEmitting() const;
  int particleCount() const { return static_cast<int>(particles_.size()); }

  void Start() override;
  void Update() override;
  void Collect(render_internal::SceneSink& sink) override;

 private:
  struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0;
    float lifetime = 1;
    float size = 0.1f;
    float rotation = 0;  // degrees in the screen plane
    float spin = 0;
    Color color;
  };
  void Emit(int count);
  void Advance(float dt);
  float Uniform(float lo, float hi);

  bool playing_ = false;
  float time_ = 0;        // within the current cycle
  float emitCredit_ = 0;  // fractional particles owed by the rate
  std::int64_t lastUpdateFrame_ = -1;
  std::vector<Particle> particles_;
  std::mt19937 random_{1};
  bool seeded_ = false;
};

}  // namespace engine
