/*
 * Simulates particles and draws each one as a quad facing the camera. Update moves and ages the
 * living ones before emitting new ones, and Collect turns those still visible into quads. Timed
 * emission and bursts both go through Emit, which applies the object's transform only at birth, so
 * particles do not follow the object afterwards.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

#include "platform/engine/transform.h"
#include "platform/render/internal/scene_sink.h"

namespace engine {

float ParticleSystem::Uniform(float lo, float hi) {
  // An equal or reversed range returns lo and draws no random number, so setting min and max alike
  // fixes a value.
  if (hi <= lo) return lo;
  return std::uniform_real_distribution<float>(lo, hi)(random_);
}

void ParticleSystem::Start() {
  // Start rather than Awake, so settings made right after AddComponent are in force for the first cycle.
  if (playOnAwake && !playing_) Play();
}

void ParticleSystem::Play() {
  // Seeding happens only on the first play; later plays continue the random sequence instead of
  // repeating the same burst.
  if (!seeded_) {
    random_.seed(randomSeed);
    seeded_ = true;
  }
  playing_ = true;
  time_ = 0;
  emitCredit_ = 0;
  Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
  // Without clear, living particles stay and Advance keeps moving them until they expire.
  playing_ = false;
  if (clear) particles_.clear();
}

bool ParticleSystem::isEmitting() const {
  return playing_ && (looping || time_ < duration);
}

bool ParticleSystem::isPlaying() const {
  return playing_ && (isEmitting() || !particles_.empty());
}

void ParticleSystem::Emit(int count) {
  // With no colour to pick there is nothing to emit, and size() - 1 below would wrap around.
  if (startColors.empty()) return;
  const glm::vec3 axis = glm::length(direction) > 0 ? glm::normalize(direction) : glm::vec3(0, 1, 0);
  // Two directions across the axis, for the cone.
  const glm::vec3 helper = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  // The helper switches to x when the axis is nearly vertical, because crossing almost parallel
  // vectors gives a length near zero that cannot be normalized reliably.
  const glm::vec3 across1 = glm::normalize(glm::cross(axis, helper));
  const glm::vec3 across2 = glm::cross(axis, across1);
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    const glm::vec3 local{Uniform(-0.5f, 0.5f) * shapeSize.x, Uniform(-0.5f, 0.5f) * shapeSize.y,
                          Uniform(-0.5f, 0.5f) * shapeSize.z};
    // Uniform over the cone's cap: cos(theta) uniform between cos(spread) and 1.
    const float cosTheta = Uniform(std::cos(glm::radians(std::clamp(spreadAngle, 0.0f, 180.0f))), 1.0f);
    // The max keeps rounding from putting a negative number under the root. A spread of 0 gives
    // cosTheta 1 and sinTheta 0, straight along the axis.
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = Uniform(0.0f, glm::two_pi<float>());
    const glm::vec3 dir = axis * cosTheta + (across1 * std::cos(phi) + across2 * std::sin(phi)) * sinTheta;
    Particle p;
    p.position = transform().TransformPoint(local);
    p.velocity = transform().TransformDirection(dir) * Uniform(startSpeedMin, startSpeedMax);
    p.age = 0;
    p.lifetime = std::max(0.01f, startLifetime);
    p.size = Uniform(startSizeMin, startSizeMax);
    p.rotation = Uniform(0.0f, 360.0f);
    p.spin = Uniform(spinMin, spinMax) * (Uniform(0.0f, 1.0f) < 0.5f ? -1.0f : 1.0f);
    // With three colours the draw spans 0 to 2.999 and truncates to 0, 1 or 2; the min below
    // guards the upper end against rounding.
    const auto pick = static_cast<std::size_t>(Uniform(0.0f, static_cast<float>(startColors.size()) - 1e-3f));
    p.color = startColors[std::min(pick, startColors.size() - 1)];
    particles_.push_back(p);
  }
}

void ParticleSystem::Advance(float dt) {
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity += gravity * dt;
    // Floored at zero so strong drag stops a particle instead of reversing it: drag 10 with dt 0.2
    // would otherwise give a factor of -1.
    p.velocity *= std::max(0.0f, 1.0f - drag * dt);
    p.position += p.velocity * dt;
    p.rotation += p.spin * dt;
  }
  // Expired particles go before emission, freeing room under maxParticles.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!playing_) return;
  if (isEmitting()) {
    time_ += dt;
    emitCredit_ += rateOverTime * dt;
    // The fraction carries over: at 0.625 particles per frame, the first frame emits none and the
    // second reaches 1.25, emits one and keeps 0.25.
    const int whole = static_cast<int>(emitCredit_);
    emitCredit_ -= static_cast<float>(whole);
    Emit(whole);
    if (looping && time_ >= duration && duration > 0) {
      // Keeps the overshoot so cycles do not drift. A long frame still gives one burst: time 2.25
      // with duration 1 becomes 0.25.
      time_ = std::fmod(time_, duration);
      Emit(burstCount);
    }
  }
}

void ParticleSystem::Update() {
  const std::int64_t frame = time().frameCount;
  // A gap in the frames means the object was hidden (or the component disabled) in between: showing it
  // again restarts the effect, as the game expects of an effect object it switches on.
  if (playOnAwake && lastUpdateFrame_ >= 0 && frame > lastUpdateFrame_ + 1) {
    particles_.clear();
    Play();
  }
  lastUpdateFrame_ = frame;
  Advance(static_cast<float>(time().deltaTime));
}

void ParticleSystem::Collect(render_internal::SceneSink& sink) {
  const glm::vec3 right = sink.cameraRight();
  const glm::vec3 up = sink.cameraUp();
  const glm::vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const Particle& p : particles_) {
    Color c = p.color;
    if (fadeOut) c.a *= std::clamp(1.0f - p.age / p.lifetime, 0.0f, 1.0f);
    if (c.a <= 0) continue;
    const float angle = glm::radians(p.rotation);
    // Half-axes of the quad, turned in the camera plane. Size 2 with aspectRatio 0.5 gives a quad
    // 2 wide and 1 high.
    const glm::vec3 ax = (right * std::cos(angle) + up * std::sin(angle)) * (p.size * 0.5f);
    const glm::vec3 ay = (up * std::cos(angle) - right * std::sin(angle)) * (p.size * 0.5f * aspectRatio);
    const glm::vec3 corners[4] = {p.position - ax - ay, p.position + ax - ay, p.position + ax + ay,
                                  p.position - ax + ay};
    sink.AddQuad(corners, uvs, c, texture.get(), sortingOrder);
  }
}

}  // namespace engine
