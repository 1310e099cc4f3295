#include "carrom/carrom_planner.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

namespace carrom {
namespace {

using Color = PuckColor::Color;

constexpr int kStrikerSamples = 33;
constexpr float kMaxCutDegrees = 70.0f;
constexpr float kFollowThroughDegrees = 12.0f;

// Distance from `p` to the segment a-b.
float SegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

bool PathClear(const CarromBoardView& board, glm::vec2 from, glm::vec2 to, float clearance, int skipA,
               int skipB) {
  for (int k = 0; k < static_cast<int>(board.pieces.size()); ++k) {
    if (k == skipA || k == skipB) continue;
    if (SegmentDistance(board.pieces[static_cast<std::size_t>(k)].position, from, to) < clearance)
      return false;
  }
  return true;
}

bool Overlaps(const CarromBoardView& board, glm::vec2 striker) {
  const float r = board.strikerRadius + board.puckRadius + 0.01f;
  return std::any_of(board.pieces.begin(), board.pieces.end(),
                     [&](const BoardPiece& p) { return glm::length(p.position - striker) < r; });
}

// The colours this side wants to pocket now.
bool Wanted(const CarromBoardView& board, Color c) {
  int own = 0;
  bool queen = false;
  for (const BoardPiece& p : board.pieces) {
    if (p.color == board.own) ++own;
    if (p.color == Color::RED) queen = true;
  }
  if (board.queenPending) return c == board.own;
  // Pocketing one's last puck with the queen still on the board is a foul: go for the queen first.
  if (own == 1 && queen) return c == Color::RED;
  return c == board.own || c == Color::RED;
}

}  // namespace

CarromShot ShotTowards(const CarromBoardView& board, float strikerX, glm::vec2 direction, float speed) {
  CarromShot shot;
  shot.strikerX = strikerX;
  const float len = glm::length(direction);
  const glm::vec2 unit = len > 0 ? direction / len : glm::vec2(0, board.baselineY < 0 ? 1.0f : -1.0f);
  const float pull =
      std::clamp(speed / std::max(board.shootingPower, 1e-3f), board.minimumPull + 0.05f, board.pullClamp);
  shot.pull = -unit * pull;
  return shot;
}

CarromShot PlanCarromShot(const CarromBoardView& board) {
  const float contact = board.strikerRadius + board.puckRadius;
  float bestScore = std::numeric_limits<float>::max();
  CarromShot best;
  for (int t = 0; t < static_cast<int>(board.pieces.size()); ++t) {
    const BoardPiece& target = board.pieces[static_cast<std::size_t>(t)];
    if (!Wanted(board, target.color)) continue;
    for (int k = 0; k < static_cast<int>(board.pockets.size()); ++k) {
      const glm::vec2 pocket = board.pockets[static_cast<std::size_t>(k)];
      const glm::vec2 toPocket = pocket - target.position;
      const float run = glm::length(toPocket);
      if (run <= 0) continue;
      const glm::vec2 line = toPocket / run;
      const glm::vec2 ghost = target.position - line * contact;
      if (!PathClear(board, target.position, pocket, 2 * board.puckRadius, t, -1)) continue;
      for (int s = 0; s < kStrikerSamples; ++s) {
        const float x =
            board.minX + (board.maxX - board.minX) * static_cast<float>(s) / (kStrikerSamples - 1);
        const glm::vec2 striker{x, board.baselineY};
        if (Overlaps(board, striker)) continue;
        const glm::vec2 approach = ghost - striker;
        const float travel = glm::length(approach);
        if (travel <= contact) continue;
        const float cut = glm::degrees(std::acos(std::clamp(glm::dot(approach / travel, line), -1.0f, 1.0f)));
        if (cut > kMaxCutDegrees) continue;
        if (!PathClear(board, striker, ghost, contact, t, -1)) continue;
        // A straight hit sends the heavier striker after the puck into the pocket, which is a foul: a
        // slight cut turns it aside.
        const float followsIn = cut < kFollowThroughDegrees ? 1.5f : 0.0f;
        const float score = cut * 0.04f + travel * 0.3f + run * 0.5f + followsIn;
        if (score >= bestScore) continue;
        bestScore = score;
        // Linear drag takes speed in proportion to the distance run: enough for the striker to arrive
        // and for the puck, slowed by the cut, to reach the pocket with some to spare.
        const float cosCut = std::max(std::cos(glm::radians(cut)), 0.35f);
        const float puckSpeed = board.drag * run + 1.2f;
        const float speed = board.drag * travel + puckSpeed / (0.9f * cosCut);
        best = ShotTowards(board, x, approach, speed);
        best.target = t;
        best.pocket = k;
        best.direct = true;
      }
    }
  }
  if (best.direct) return best;

  // Nothing to pot cleanly: a hard hit at the nearest wanted puck (any puck when none is wanted) from the
  // first free spot, which moves the board on.
  float nearest = std::numeric_limits<float>::max();
  for (int s = 0; s < kStrikerSamples; ++s) {
    const float x = board.minX + (board.maxX - board.minX) * static_cast<float>(s) / (kStrikerSamples - 1);
    const glm::vec2 striker{x, board.baselineY};
    if (Overlaps(board, striker)) continue;
    for (int t = 0; t < static_cast<int>(board.pieces.size()); ++t) {
      const BoardPiece& target = board.pieces[static_cast<std::size_t>(t)];
      const bool wanted = Wanted(board, target.color);
      const float d = glm::length(target.position - striker) + (wanted ? 0.0f : 3.0f);
      if (d >= nearest) continue;
      nearest = d;
      best = ShotTowards(board, x, target.position - striker, board.shootingPower * board.pullClamp);
      best.target = t;
    }
  }
  if (best.target < 0) best = ShotTowards(board, 0.5f * (board.minX + board.maxX), {0, -board.baselineY}, 5);
  return best;
}

}  // namespace carrom
