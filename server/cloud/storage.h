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

// A long-lived login of one device (the stand-in network's): the account it logs in and the SHA-256 of
// its secret, never the secret itself.
struct DeviceLogin {
  std::string user_id;
  std::string secret_hash;  // raw bytes
};

// A friend as the graph lists one.
struct Friend {
  std::string user_id;
  std::string name;
};

// An app request a player sent to some of their friends. Each recipient holds a copy of its own
// (the graph names it "<id>_<recipient>"), removed when that recipient deletes it.
struct AppRequest {
  std::string id;
  std::string sender_id;
  std::string sender_name;
  std::string message;
  std::string data;
  std::string title;
  std::int64_t created = 0;  // Unix seconds
};

// A link a player posted to their feed.
struct SharePost {
  std::string id;
  std::string user_id;
  std::string link;
  std::string title;
  std::string description;
  std::string picture;
  std::int64_t created = 0;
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
  // Unix seconds of the save; the XP allowance below accrues by it.
  std::int64_t at = 0;
};

// What the game can have paid a player. The XP of events (a save's period gain) comes at most
// `per_minute` a minute; the total may climb by what accrues at that rate since the last save, and
// keeps accruing while the player is away, up to `per_day`, so a merge after an offline spell brings
// the gains made meanwhile; over a day neither passes `per_day`. A first save may bring at most
// `first_save` (the play before any login). A save asking for more than is left is refused whole.
struct GainBounds {
  std::int64_t per_minute = 0;
  std::int64_t per_day = 0;
  std::int64_t first_save = 0;
};

enum class SaveOutcome { Saved, GainTooLarge };

// Failed logins of one account, so guesses at it slow down whatever address they come from.
struct LoginAttempt {
  bool allowed = false;
  std::int64_t retry_after = 0;  // seconds to wait when not allowed
};

struct LoginDelays {
  // Failures that cost nothing; each one after them doubles the wait before the next attempt, from
  // one second up to `max_delay_s`.
  std::int64_t free_failures = 5;
  std::int64_t max_delay_s = 300;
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

  // False (nothing stored) when the user id, or the name (or one that differs only by case), is taken.
  // `account.name` is already in its normal form (see account_name.h).
  virtual bool CreateAccount(const Account& account) = 0;
  // The account of that name, or of the one name that differs from it only by case.
  virtual std::optional<Account> AccountByName(std::string_view name) = 0;

  // Takes a login attempt at the account: refused while the account's wait since its last failure
  // runs; an allowed attempt counts as failed until ForgetLoginFailures says otherwise, so parallel
  // guesses cannot all pass one check.
  virtual LoginAttempt BeginLogin(std::string_view userId, std::int64_t now, const LoginDelays& delays) = 0;
  virtual void ForgetLoginFailures(std::string_view userId) = 0;

  // Access tokens ended before their time (by a logout), kept by digest until they would expire.
  virtual void RevokeToken(std::string_view digest, std::int64_t expires, std::int64_t now) = 0;
  virtual bool IsTokenRevoked(std::string_view digest) = 0;
  virtual std::optional<Account> AccountById(std::string_view userId) = 0;

  // A device login under `id` (random, so never taken) for `userId`.
  virtual void CreateDeviceLogin(std::string_view id, std::string_view userId, std::string_view secretHash,
                                 std::int64_t now) = 0;
  virtual std::optional<DeviceLogin> DeviceLoginById(std::string_view id) = 0;
  // False when there was none.
  virtual bool RevokeDeviceLogin(std::string_view id) = 0;

  // Makes the two accounts friends of each other; false when they already were.
  virtual bool AddFriends(std::string_view userId, std::string_view otherId, std::int64_t now) = 0;
  virtual bool AreFriends(std::string_view userId, std::string_view otherId) = 0;
  // By name (case aside), at most `limit`.
  virtual std::vector<Friend> Friends(std::string_view userId, std::int32_t limit) = 0;

  // `request.id` is random, so never taken; `recipients` are distinct accounts.
  virtual void CreateAppRequest(const AppRequest& request, const std::vector<std::string>& recipients) = 0;
  // The request as `recipientId` holds it; nullopt when they never got it or deleted it.
  virtual std::optional<AppRequest> AppRequestFor(std::string_view requestId,
                                                  std::string_view recipientId) = 0;
  // Removes the recipient's copy; false when they held none.
  virtual bool DeleteAppRequestFor(std::string_view requestId, std::string_view recipientId) = 0;
  // What the recipient still holds, newest first, at most `limit`.
  virtual std::vector<AppRequest> PendingAppRequests(std::string_view recipientId, std::int32_t limit) = 0;

  virtual void CreateSharePost(const SharePost& post) = 0;
  // Newest first, at most `limit`.
  virtual std::vector<SharePost> SharePosts(std::string_view userId, std::int32_t limit) = 0;

  // The stored record text, nullopt for a user without a record.
  virtual std::optional<std::string> RecordData(std::string_view userId) = 0;
  // Null `bounds`: the save is trusted (the seeding tool's history).
  virtual SaveOutcome SaveScore(const ScoreSave& save, const GainBounds* bounds) = 0;
  virtual Listing List(const BoardPeriod& board, std::int32_t first, std::int32_t count,
                       std::string_view requesterId) = 0;
};

}  // namespace cloud
