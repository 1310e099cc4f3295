#include "match/shot_planner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <limits>
#include <numbers>

#include "platform/physics3d.h"

namespace match {
namespace {

// Ways round a ball that lies against a board, when the straight line to the target cannot be played.
constexpr int kDirections = 72;
// A disc meeting the ball this far or further off its own line of travel can only knock it about.
constexpr float kLeastStraightness = 0.2f;
// How close a disc's path may come to another body (beyond touching) and still count as clear.
constexpr float kClearance = 0.05f;
// A disc stays this far inside the boards: a contact point any closer cannot be reached.
constexpr float kBoardMargin = 0.02f;
// A ball this close to a board (beyond touching) lies against it.
constexpr float kTouching = 0.05f;
// A push must leave the angle between two boards by this much (radians) to move the ball along one.
constexpr float kAngleMargin = 0.26f;
// What sending the ball at one's own goal costs (a clean shot elsewhere is always preferred), and how far
// beside the posts a ball sent at the goal line still counts as going in.
constexpr float kOwnGoalCost = 60.0f;
constexpr float kOwnGoalMargin = 0.5f;
// The most promising shots on straight lines that are then planned along the bent paths bodies take.
constexpr std::size_t kRefined = 8;
// What sending a ball straight away from the target would cost, over sending
// it at the target; other ways cost in proportion.
constexpr float kTurnCost = 10.0f;

glm::vec3 Flat(glm::vec3 v) {
  return {v.x, 0.0f, v.z};
}

// The shortest distance from `p` to the segment from `a` to `b`, on the pitch's plane.
float SegmentDistance(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
  p = Flat(p);
  a = Flat(a);
  b = Flat(b);
  const glm::vec3 ab = b - a;
  const float length2 = glm::dot(ab, ab);
  const float t = length2 > 0 ? glm::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

// The posts, at the ends of the goal lines' mouths.
std::array<glm::vec3, 4> Posts(const ShotPlannerSettings& s) {
  return {glm::vec3(-s.goalHalfWidth, 0, -s.halfLength), glm::vec3(s.goalHalfWidth, 0, -s.halfLength),
          glm::vec3(-s.goalHalfWidth, 0, s.halfLength), glm::vec3(s.goalHalfWidth, 0, s.halfLength)};
}

// Where a disc can stand: inside the boards, or inside a goal's mouth and net, clear of the posts.
bool DiscFits(glm::vec3 p, const ShotPlannerSettings& s) {
  for (const glm::vec3& post : Posts(s)) {
    if (glm::length(Flat(p) - post) < s.discRadius + s.postRadius + kBoardMargin) return false;
  }
  const float inX = s.halfWidth - s.discRadius - kBoardMargin;
  const float inZ = s.halfLength - s.discRadius - kBoardMargin;
  if (std::abs(p.x) <= inX && std::abs(p.z) <= inZ &&
      pitch::InsideCornerBoards(p.x, p.z, s.halfWidth, s.halfLength, s.cornerRadius) >=
          s.discRadius + kBoardMargin)
    return true;
  return std::abs(p.x) <= s.goalHalfWidth - s.discRadius &&
         std::abs(p.z) <= s.halfLength + pitch::kGoalDepth - s.discRadius;
}

// The faces towards the pitch of the boards and posts the ball lies against.
std::vector<glm::vec3> BoardsTouched(glm::vec3 ball, const ShotPlannerSettings& s) {
  const float touching = s.ballRadius + kTouching;
  const float sx = ball.x < 0 ? -1.0f : 1.0f;
  const float sz = ball.z < 0 ? -1.0f : 1.0f;
  std::vector<glm::vec3> faces;
  if (s.halfWidth - std::abs(ball.x) <= touching) faces.emplace_back(-sx, 0.0f, 0.0f);
  // The end boards stop at the posts; between them lies the goal mouth.
  if (s.halfLength - std::abs(ball.z) <= touching && std::abs(ball.x) > s.goalHalfWidth)
    faces.emplace_back(0.0f, 0.0f, -sz);
  const auto outline = pitch::CornerOutline(s.halfWidth, s.halfLength, s.cornerRadius);
  const glm::vec2 mirrored(std::abs(ball.x), std::abs(ball.z));
  for (std::size_t k = 0; k + 1 < outline.size(); ++k) {
    const glm::vec2 along = glm::normalize(outline[k + 1] - outline[k]);
    const glm::vec2 inwards(-along.y, along.x);
    // Only where the board is: its line runs on past its ends, behind the boards next to it.
    const float at = glm::dot(mirrored - outline[k], along);
    if (at < 0.0f || at > glm::length(outline[k + 1] - outline[k])) continue;
    if (glm::dot(mirrored - outline[k], inwards) <= touching)
      faces.push_back(glm::normalize(glm::vec3(sx * inwards.x, 0.0f, sz * inwards.y)));
  }
  for (const glm::vec3& post : Posts(s)) {
    const glm::vec3 away = ball - post;
    if (glm::length(away) <= s.ballRadius + s.postRadius + kTouching) faces.push_back(glm::normalize(away));
  }
  return faces;
}

// A push that only presses the ball into the angle between two boards it lies against: one whose direction
// lies between the two faces' pressing directions, or too near either to move it much along the other.
bool PressesIntoAnAngle(glm::vec3 push, const std::vector<glm::vec3>& faces) {
  for (std::size_t i = 0; i < faces.size(); ++i) {
    for (std::size_t j = i + 1; j < faces.size(); ++j) {
      const glm::vec3 middle = glm::normalize(-faces[i] - faces[j]);
      const float halfAngle = std::acos(glm::clamp(glm::dot(-faces[i], middle), -1.0f, 1.0f));
      const float off = std::acos(glm::clamp(glm::dot(push, middle), -1.0f, 1.0f));
      if (off < halfAngle + kAngleMargin) return true;
    }
  }
  return false;
}

// A disc's way from where it stands to where it meets the ball.
struct DiscRun {
  glm::vec3 direction{0.0f};  // to send it in
  glm::vec3 velocity{0.0f};   // as it arrives
  float length = 0.0f;        // straight from where it stands (0: it stands there already)
  bool reaches = true;        // false: it stops short
  // Points along the way; a straight way needs only its ends.
  std::vector<glm::vec3> points;

  // The shortest distance from `p` to the disc's centre on its way.
  float Distance(glm::vec3 p) const {
    float nearest = std::numeric_limits<float>::max();
    for (std::size_t k = 0; k + 1 < points.size(); ++k)
      nearest = std::min(nearest, SegmentDistance(p, points[k], points[k + 1]));
    return nearest;
  }
};

DiscRun RunTo(const ShotPlannerSettings& s, glm::vec3 disc, glm::vec3 contact) {
  DiscRun run;
  run.length = glm::length(contact - disc);
  if (run.length <= 0.0f) return run;
  const glm::vec3 straight = (contact - disc) / run.length;
  const std::optional<SlideAim> aim =
      s.kickSpeed > 0.0f ? AimThrough(s.disc, s.kickSpeed, disc, contact) : std::nullopt;
  if (!aim) {
    // Straight at it: without a model of the slide, arriving as it was sent, at no speed known; out of
    // reach, it stops short, so it arrives at no speed at all.
    run.direction = straight;
    run.reaches = s.kickSpeed <= 0.0f;
    run.velocity = run.reaches ? straight : straight * 1e-3f;
    run.points = {disc, contact};
    return run;
  }
  run.direction = aim->direction;
  run.velocity = aim->velocity;
  constexpr int kPieces = 6;
  for (int k = 0; k <= kPieces; ++k) {
    const float t = aim->seconds * static_cast<float>(k) / kPieces;
    run.points.push_back(SlideTo(s.disc, disc, aim->direction * s.kickSpeed, t));
  }
  run.points.back() = contact;
  return run;
}

struct ScoredShot {
  PlannedShot shot;
  float score = 0.0f;  // lower is better
};

std::optional<ScoredShot> BestShot(const std::vector<core::Puck>& pucks, core::PlayerType side,
                                   glm::vec3 target, const ShotPlannerSettings& settings) {
  if (pucks.empty() || !pucks.back().isSoccerBall || !pucks.back().body) return std::nullopt;
  const glm::vec3 ball = Flat(pucks.back().body->transform().position());
  target = Flat(target);
  glm::vec3 straight = target - ball;
  if (glm::length(straight) <= 0.0f) return std::nullopt;
  straight = glm::normalize(straight);
  const float reach = settings.discRadius + settings.ballRadius;
  // A ball against a board cannot be struck from the board's side: a disc aimed there meets the board
  // first and presses the ball against it. The ball is then played along the board, or off it at the
  // angle a disc can reach, each way costing by how far it turns from the target: a disc that can play
  // the ball cleanly the other way along the board beats one that could only hit it from the side.
  const std::vector<glm::vec3> boards = BoardsTouched(ball, settings);
  const auto playable = [&](glm::vec3 push) {
    return DiscFits(ball - push * reach, settings) && !PressesIntoAnAngle(push, boards);
  };
  // A way that sends the ball into the side's own goal is the last thing to try.
  const float ownLine = side == core::PlayerType::FIRSTPLAYER ? -settings.halfLength : settings.halfLength;
  const auto intoOwnGoal = [&](glm::vec3 push) {
    if (push.z * ownLine <= 0.0f) return false;
    const float across = ball.x + push.x * (ownLine - ball.z) / push.z;
    return std::abs(across) < settings.goalHalfWidth + kOwnGoalMargin;
  };
  std::vector<std::pair<glm::vec3, float>> pushes;  // a way to send the ball, and what it costs
  const bool atTheTarget = playable(straight);
  if (atTheTarget) pushes.emplace_back(straight, 0.0f);
  for (int k = 0; k < kDirections && !atTheTarget; ++k) {
    const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / kDirections;
    const glm::vec3 d(std::cos(angle), 0.0f, std::sin(angle));
    if (playable(d))
      pushes.emplace_back(
          d, (1.0f - glm::dot(d, straight)) * kTurnCost + (intoOwnGoal(d) ? kOwnGoalCost : 0.0f));
  }
  if (pushes.empty()) pushes.emplace_back(straight, 0.0f);  // nothing reaches: the best of a bad lot

  // How good it is to send the disc of entry `i` along `run` to send the ball along `push`; lower is
  // better. A disc coming from the side sends the ball off its line: prefer the straightest, then the
  // nearest and the fastest to arrive. A disc on the far side of the ball can only knock it about, and one
  // that stops short of it does nothing: the worst choices, yet still shots.
  const auto score = [&](std::size_t i, const DiscRun& run, glm::vec3 push, float turnCost,
                         const ShotPlannerSettings& model) {
    bool clear = true;  // nothing else in the way of the disc on its way to the contact point
    for (std::size_t j = 0; j < pucks.size() && clear; ++j) {
      if (j == i || !pucks[j].body) continue;
      const float radius = pucks[j].isSoccerBall ? settings.ballRadius * 0.5f : settings.discRadius;
      clear = run.Distance(pucks[j].body->transform().position()) > settings.discRadius + radius + kClearance;
    }
    const float speed = glm::length(run.velocity);
    const float straightness = speed > 0.0f ? glm::dot(run.velocity / speed, push) : -1.0f;
    const float slowness = model.kickSpeed > 0.0f ? 1.0f - speed / model.kickSpeed : 0.0f;
    return turnCost + (clear ? 0.0f : 100.0f) + (run.reaches ? 0.0f : 80.0f) +
           (straightness <= kLeastStraightness ? 50.0f : 0.0f) + (1.0f - straightness) * 10.0f +
           run.length * 0.1f + slowness * 4.0f;
  };

  // Every way and disc first on straight lines, which is cheap; then the most promising along the bent
  // paths the discs and the ball really take.
  struct Candidate {
    std::size_t entry;
    glm::vec3 push;
    float turnCost;
    float score;
  };
  ShotPlannerSettings straightLines = settings;
  straightLines.kickSpeed = 0.0f;
  std::vector<Candidate> candidates;
  for (const auto& [push, turnCost] : pushes) {
    for (std::size_t i = 0; i + 1 < pucks.size(); ++i) {
      const core::Puck& puck = pucks[i];
      if (!puck.body || puck.playerType != side) continue;
      const DiscRun run = RunTo(straightLines, Flat(puck.body->transform().position()), ball - push * reach);
      if (run.length <= 0.0f) continue;
      candidates.push_back({i, push, turnCost, score(i, run, push, turnCost, straightLines)});
    }
  }
  const std::size_t refined = std::min(candidates.size(), kRefined);
  std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(refined),
                    candidates.end(),
                    [](const Candidate& a, const Candidate& b) { return a.score < b.score; });

  std::optional<ScoredShot> best;
  for (std::size_t c = 0; c < refined; ++c) {
    const Candidate& candidate = candidates[c];
    const core::Puck& puck = pucks[candidate.entry];
    const glm::vec3 disc = Flat(puck.body->transform().position());
    // Where the disc's centre must be when it meets the ball to send it along `push`, and its way there.
    glm::vec3 push = candidate.push;
    DiscRun run = RunTo(settings, disc, ball - push * reach);
    // The ball bends on its way too: sent straight at the target, it would pass beside it. How fast it
    // leaves depends on how the disc meets it, which depends on where it is sent: twice round settles both.
    for (int round = 0; candidate.turnCost == 0.0f && settings.ball.bends() && round < 2; ++round) {
      const float ballSpeed = settings.ballSpeedPerDiscSpeed * glm::dot(run.velocity, push);
      const std::optional<SlideAim> sent =
          ballSpeed > 0.0f ? AimThrough(settings.ball, ballSpeed, ball, target) : std::nullopt;
      if (!sent || !playable(sent->direction)) break;
      push = sent->direction;
      run = RunTo(settings, disc, ball - push * reach);
    }
    const float total = score(candidate.entry, run, push, candidate.turnCost, settings);
    if (best && total >= best->score) continue;
    PlannedShot shot;
    shot.entry = candidate.entry;
    shot.disc = puck.body->transform().position();
    shot.finger = disc - run.direction * settings.pull;
    best = ScoredShot{shot, total};
  }
  return best;
}

}  // namespace

std::optional<PlannedShot> PlanShot(const std::vector<core::Puck>& pucks, core::PlayerType side,
                                    const glm::vec3& target, const ShotPlannerSettings& settings) {
  const std::optional<ScoredShot> best = BestShot(pucks, side, target, settings);
  if (!best) return std::nullopt;
  return best->shot;
}

std::optional<PlannedShot> PlanGoalShot(const std::vector<core::Puck>& pucks, core::PlayerType side,
                                        const ShotPlannerSettings& settings) {
  if (pucks.empty() || !pucks.back().isSoccerBall || !pucks.back().body) return std::nullopt;
  const glm::vec3 ball = Flat(pucks.back().body->transform().position());
  // The first player attacks the goal at +z. Aim points across the mouth, inside the posts, a little
  // behind the line so that the ball is sent all the way in.
  const float end = side == core::PlayerType::FIRSTPLAYER ? 1.0f : -1.0f;
  const float inside = settings.goalHalfWidth - settings.ballRadius - 0.2f;
  std::optional<ScoredShot> best;
  for (const float across : {0.0f, -0.4f, 0.4f, -0.8f, 0.8f}) {
    const glm::vec3 aim(across * inside, 0.0f, end * (settings.halfLength + pitch::kGoalDepth * 0.5f));
    std::optional<ScoredShot> shot = BestShot(pucks, side, aim, settings);
    if (!shot) continue;
    // A disc between the ball and the aim point (the keeper, most often) stops the ball: aim past it.
    bool open = true;
    for (std::size_t j = 0; j + 1 < pucks.size() && open; ++j) {
      if (!pucks[j].body || j == shot->shot.entry) continue;
      open = SegmentDistance(pucks[j].body->transform().position(), ball, aim) >
             settings.discRadius + settings.ballRadius + kClearance;
    }
    shot->score += (open ? 0.0f : 30.0f) + std::abs(across) * 2.0f;
    if (!best || shot->score < best->score) best = shot;
  }
  if (!best) return std::nullopt;
  return best->shot;
}

std::optional<PlannedShot> PlanDirectShot(const std::vector<core::Puck>& pucks, core::PlayerType side,
                                          const ShotPlannerSettings& settings) {
  if (pucks.empty() || !pucks.back().isSoccerBall || !pucks.back().body) return std::nullopt;
  const glm::vec3 ball = Flat(pucks.back().body->transform().position());
  std::optional<PlannedShot> best;
  float nearest = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i + 1 < pucks.size(); ++i) {
    if (!pucks[i].body || pucks[i].playerType != side) continue;
    const glm::vec3 disc = Flat(pucks[i].body->transform().position());
    const glm::vec3 away = disc - ball;
    const float distance = glm::length(away);
    if (distance <= 0.0f || distance >= nearest) continue;
    nearest = distance;
    const DiscRun run = RunTo(settings, disc, ball);
    best = PlannedShot{i, pucks[i].body->transform().position(), disc - run.direction * settings.pull};
  }
  return best;
}

}  // namespace match
