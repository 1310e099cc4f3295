// The rankings a store keeps in memory beside its database: one order-statistic tree per board (all
// time, and the latest month and week boards asked for), so a rank or a page costs O(log n) however many
// players there are, and the top page of each board rendered once until it changes. The database stays
// the only state: each store brings the trees up to its newest committed rows before a listing (its
// catch-up, under catchUpMutex), in whatever way its database can tell what changed.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "cloud/internal/rank_index.h"
#include "cloud/storage.h"

namespace cloud::internal {

// A player's place on one board: the total and when it was reached.
struct BoardRow {
  std::uint32_t uid = 0;
  std::int64_t score = 0;
  std::int64_t seq = 0;
};

// Rows changed since a catch-up: records (all time, and the text every board shows) and period totals.
struct BoardChanges {
  std::vector<BoardRow> records;
  std::vector<std::pair<std::string, BoardRow>> totals;  // by period key ("M2027-01", "W2027-04")
};

class Boards {
 public:
  explicit Boards(std::int32_t topRows) : topRows_(topRows) {}

  // A period board's rows, read when a listing first asks for it (under the catching-up turn).
  using LoadPeriod = std::function<std::vector<BoardRow>(const std::string& period)>;
  // The user id and record text of each entry, rendered as rows from position `first` on.
  using RenderRows =
      std::function<std::vector<RankedRow>(const std::vector<RankKey>& entries, std::int32_t first)>;

  // Held by a store while it reads changes and applies them, and while a period board loads, so no
  // catch-up read before a load is placed after it.
  std::mutex& catchUpMutex() { return catchUpMutex_; }

  // The all-time board from every record (at open).
  void LoadAllTime(const std::vector<BoardRow>& rows);
  // Places what the store read; the caller holds catchUpMutex.
  void Apply(const BoardChanges& changes);

  // The listing of `board` from the trees; `requester` is the requester's uid when they have a record.
  Listing List(const BoardPeriod& board, std::int32_t first, std::int32_t count,
               std::optional<std::uint32_t> requester, const LoadPeriod& load, const RenderRows& render);

 private:
  struct Cache {
    RankIndex index;
    std::shared_ptr<const std::vector<RankedRow>> top;  // the first `topRows_` rows, rendered
    std::uint64_t generation = 0;                       // bumped whenever `top` may be stale
  };

  void Invalidate(Cache& board);
  void Place(Cache& board, std::uint32_t uid, std::int64_t score, std::int64_t seq);
  // Caller holds mutex_ (either way).
  Cache* Find(const BoardPeriod& board);

  const std::int32_t topRows_;
  std::shared_mutex mutex_;
  std::mutex catchUpMutex_;
  Cache allTime_;
  std::map<std::string, std::unique_ptr<Cache>> periods_;
  std::deque<std::string> periodOrder_;
};

}  // namespace cloud::internal
