/*
 * Keeps ranked boards in memory: the all-time one, and a few period boards loaded when first asked
 * for. A listing copies rank keys under a shared lock, renders them with no lock held, and keeps
 * the rendered first page only if the board's generation has not moved meanwhile. Changes take the
 * lock exclusively, move rows in the index and drop a kept page they touch. A load takes
 * catchUpMutex_ before mutex_; taking them the other way round elsewhere could deadlock.
 */
#include "cloud/internal/boards.h"

#include <algorithm>
#include <cassert>
#include <climits>

namespace cloud::internal {

namespace {

// Period boards kept in memory: this month and week, and the previous ones for a client that asks at
// the turn of a period.
constexpr std::size_t kMaxPeriodBoards = 4;

// Apply builds the same "M:" and "W:" prefixes by hand, so the two must change together.
std::string PeriodKey(const BoardPeriod& board) {
  return (board.board == Board::Monthly ? "M:" : "W:") + board.period;
}

}  // namespace

void Boards::LoadAllTime(const std::vector<BoardRow>& rows) {
  std::unique_lock lock(mutex_);
  for (const BoardRow& row : rows) allTime_.index.Set(row.uid, row.score, row.seq);
  Invalidate(allTime_);
}

// Callers hold mutex_ exclusively. Raising the generation also stops List from storing a page it
// is still rendering from older keys.
void Boards::Invalidate(Cache& board) {
  board.top.reset();
  ++board.generation;
}

// Both positions matter: with 100 top rows, a fall from position 50 to 150 changes the page as
// much as a climb the other way, while a move from 250 to 130 leaves it as it was.
void Boards::Place(Cache& board, std::uint32_t uid, std::int64_t score, std::int64_t seq) {
  const auto top = static_cast<std::size_t>(topRows_);
  const std::optional<std::size_t> before = board.index.Position(uid);
  board.index.Set(uid, score, seq);
  const std::optional<std::size_t> after = board.index.Position(uid);
  if ((before && *before < top) || (after && *after < top)) Invalidate(board);
}

void Boards::Apply(const BoardChanges& changes) {
  const auto top = static_cast<std::size_t>(topRows_);
  std::unique_lock lock(mutex_);
  for (const BoardRow& row : changes.records) {
    Place(allTime_, row.uid, row.score, row.seq);
    // The record's text is shown on the period boards too.
    for (auto& [key, board] : periods_) {
      const std::optional<std::size_t> at = board->index.Position(row.uid);
      if (at && *at < top) Invalidate(*board);
    }
  }
  for (const auto& [period, row] : changes.totals) {
    for (const char* prefix : {"M:", "W:"}) {
      auto board = periods_.find(prefix + period);
      if (board != periods_.end()) Place(*board->second, row.uid, row.score, row.seq);
    }
  }
}

Boards::Cache* Boards::Find(const BoardPeriod& board) {
  if (board.board == Board::AllTime) return &allTime_;
  auto found = periods_.find(PeriodKey(board));
  return found == periods_.end() ? nullptr : found->second.get();
}

Listing Boards::List(const BoardPeriod& board, std::int32_t first, std::int32_t count,
                     std::optional<std::uint32_t> requester, const LoadPeriod& load,
                     const RenderRows& render) {
  assert(first >= 0 && count >= 0);
  const bool page = first == 0 && count == topRows_;
  Listing listing;
  std::vector<RankKey> entries;
  std::uint64_t generation = 0;
  for (;;) {
    {
      std::shared_lock lock(mutex_);
      if (Cache* cache = Find(board)) {
        if (requester) {
          const std::optional<std::size_t> at = cache->index.Position(*requester);
          listing.requester_rank =
              at ? static_cast<std::int32_t>(std::min<std::size_t>(*at + 1, INT32_MAX)) : 0;
        }
        if (page && cache->top) {
          listing.rows = cache->top;
          return listing;
        }
        generation = cache->generation;
        // The visitor stores a key before it compares, so a count of 0 must be kept out here or it
        // would return one row.
        if (count > 0 && static_cast<std::size_t>(first) < cache->index.size()) {
          cache->index.VisitFrom(static_cast<std::size_t>(first), [&](const RankKey& key) {
            entries.push_back(key);
            return entries.size() < static_cast<std::size_t>(count);
          });
        }
        break;
      }
    }
    // Loading takes the catching-up turn too, so no catch-up read before the load is placed after it.
    std::lock_guard catching(catchUpMutex_);
    std::vector<BoardRow> rows;
    {
      // Another request may have loaded this board while this one waited for catchUpMutex_;
      // loading again would also put its key in periodOrder_ twice.
      std::shared_lock lock(mutex_);
      if (Find(board)) continue;
    }
    rows = load(board.period);
    std::unique_lock lock(mutex_);
    auto loaded = std::make_unique<Cache>();
    for (const BoardRow& row : rows) loaded->index.Set(row.uid, row.score, row.seq);
    const std::string key = PeriodKey(board);
    periods_[key] = std::move(loaded);
    periodOrder_.push_back(key);
    // The board loaded longest ago goes first, however recently it was read.
    while (periodOrder_.size() > kMaxPeriodBoards) {
      periods_.erase(periodOrder_.front());
      periodOrder_.pop_front();
    }
  }
  auto rows = std::make_shared<const std::vector<RankedRow>>(render(entries, first));
  listing.rows = rows;
  if (page) {
    std::unique_lock lock(mutex_);
    Cache* cache = Find(board);
    if (cache && cache->generation == generation) cache->top = rows;
  }
  return listing;
}

}  // namespace cloud::internal
