// One board's order in memory: an order-statistic tree, so a rank, the row at a position and every
// change cost O(log n) however many players a board holds.
#pragma once

#include <cstdint>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <optional>
#include <vector>

namespace cloud::internal {

struct RankKey {
  std::int64_t score = 0;
  // When the player reached this score (the store's save counter): among equal scores the earlier one
  // ranks higher, so ties keep their order from one listing to the next.
  std::int64_t seq = 0;
  std::uint32_t uid = 0;
};

struct RankOrder {
  bool operator()(const RankKey& a, const RankKey& b) const {
    if (a.score != b.score) return a.score > b.score;
    if (a.seq != b.seq) return a.seq < b.seq;
    return a.uid < b.uid;
  }
};

class RankIndex {
 public:
  using Tree = __gnu_pbds::tree<RankKey, __gnu_pbds::null_type, RankOrder, __gnu_pbds::rb_tree_tag,
                                __gnu_pbds::tree_order_statistics_node_update>;

  std::size_t size() const { return tree_.size(); }

  // The position (0 is the best) of `uid`, nullopt when it is not on the board.
  std::optional<std::size_t> Position(std::uint32_t uid) const {
    if (uid >= keys_.size() || !present_[uid]) return std::nullopt;
    return tree_.order_of_key(keys_[uid]);
  }

  void Set(std::uint32_t uid, std::int64_t score, std::int64_t seq) {
    if (uid >= keys_.size()) {
      keys_.resize(uid + 1);
      present_.resize(uid + 1, false);
    }
    if (present_[uid]) tree_.erase(keys_[uid]);
    keys_[uid] = RankKey{score, seq, uid};
    present_[uid] = true;
    tree_.insert(keys_[uid]);
  }

  // Visits the entries from `first` on, best first, until `visit` returns false.
  template <class Visit>
  void VisitFrom(std::size_t first, Visit&& visit) const {
    for (auto it = tree_.find_by_order(first); it != tree_.end(); ++it) {
      if (!visit(*it)) break;
    }
  }

 private:
  Tree tree_;
  // By uid (the store's dense row ids): the key each present player sits under.
  std::vector<RankKey> keys_;
  std::vector<bool> present_;
};

}  // namespace cloud::internal
