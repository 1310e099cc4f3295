// Where the service keeps everything it knows. The service holds no state between requests except what
// a Storage holds, so several service instances can share one store.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cloud {

// A stand-in social-network account.
struct Account {
  std::string user_id;
  std::string name;
  std::string password_salt;  // raw bytes
  std::string password_hash;  // raw bytes
  int password_iterations = 0;
};

// The rankings: all time by score, the others by the sum of accepted score deltas in one period.
enum class Board { AllTime, Monthly, Weekly };

struct BoardPeriod {
  Board board = Board::AllTime;
  std::string period;  // the month or week key; empty for all time
};

// One save of a player's record. `period_delta` is what the save adds to the player's month and week
// (0 for a save that carries no XP gain).
struct ScoreSave {
  std::string user_id;
  std::int32_t score = 0;
  std::int32_t period_delta = 0;
  std::string data;
  std::string month;
  std::string week;
};

struct RankedRow {
  std::string user_id;
  std::int32_t rank = 0;
  std::int64_t score = 0;
  std::string data;
};

struct Listing {
  // The rows from position `first` on, best first; ties keep the order in which the players reached
  // their score. Shared and immutable: a store may hand the same rows to many listings.
  std::shared_ptr<const std::vector<RankedRow>> rows;
  // The requester's rank on the board, 0 when it does not rank them.
  std::int32_t requester_rank = 0;
};

// Every operation is durable when it returns; a failure of the store throws std::runtime_error.
class Storage {
 public:
  virtual ~Storage() = default;

  virtual void CreateIdentity(std::string_view identityId, std::int64_t now) = 0;
  // Nullopt when the identity is unknown; otherwise the social user id bound to it (empty when none).
  virtual std::optional<std::string> IdentityBinding(std::string_view identityId) = 0;
  // False when the identity is unknown.
  virtual bool BindIdentity(std::string_view identityId, std::string_view userId) = 0;
  virtual bool UnbindIdentity(std::string_view identityId) = 0;

  // False (nothing stored) when the name or the user id is taken.
  virtual bool CreateAccount(const Account& account) = 0;
  virtual std::optional<Account> AccountByName(std::string_view name) = 0;
  virtual std::optional<Account> AccountById(std::string_view userId) = 0;

  // The stored record text, nullopt for a user without a record.
  virtual std::optional<std::string> RecordData(std::string_view userId) = 0;
  virtual void SaveScore(const ScoreSave& save) = 0;
  virtual Listing List(const BoardPeriod& board, std::int32_t first, std::int32_t count,
                       std::string_view requesterId) = 0;
};

}  // namespace cloud
