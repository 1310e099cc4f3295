#pragma once
// Frame times of a window, for the report a player's machine can print (--frame-stats): how long frames
// took, and how many went past the hitch line that a player sees as a stutter.

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

class FrameStats {
 public:
  // A frame longer than this shows as a stutter at 60 frames a second.
  static constexpr double kHitchSeconds = 0.020;

  struct Summary {
    std::size_t frames = 0;
    double medianMs = 0;
    double p95Ms = 0;
    double p99Ms = 0;
    double maxMs = 0;
    std::size_t hitches = 0;  // frames over kHitchSeconds
  };

  // One frame: the time from its start to the next frame's start, and the part of it the game worked
  // (events, tick, draw; the rest is waiting for the display).
  void Add(double frameSeconds, double workSeconds);
  bool empty() const { return frames_.empty(); }
  void Clear();

  Summary frames() const { return Summarise(frames_); }
  Summary work() const { return Summarise(work_); }
  // One line, e.g. "frames 300: median 16.7 ms, p95 17.1 ms, p99 18.0 ms, max 24.2 ms, 2 over 20 ms;
  // work: median 3.1 ms, ... max 9.8 ms".
  std::string Report() const;

 private:
  static Summary Summarise(std::vector<float> samples);

  std::vector<float> frames_;
  std::vector<float> work_;
};

}  // namespace engine
