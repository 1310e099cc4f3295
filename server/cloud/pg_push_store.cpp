#include "cloud/pg_push_store.h"

#include <poll.h>

#include <algorithm>

#include "cloud/internal/pg_db.h"

namespace cloud {

using internal::PgConnection;
using internal::PgParam;
using internal::PgPool;
using internal::PgResult;

namespace {

// The channel a send notifies once it commits.
constexpr const char* kChannel = "brevanta_push";
// As in the embedded store: a registration's last use is written again only when it is this old.
constexpr std::int64_t kUseResolutionSeconds = 3600;

std::int64_t Latest(PgConnection& db) {
  const PgResult r = db.Exec("SELECT value FROM meta WHERE name = $1", {"push_latest"});
  return r.empty() ? 0 : r.Int(0, 0);
}

}  // namespace

struct PgPushStore::Impl {
  explicit Impl(const std::string& url) : pool(url, 2) {}
  PgPool pool;
  std::mutex listenMutex;
  std::unique_ptr<PgConnection> listener;
};

PgPushStore::PgPushStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PgPushStore::~PgPushStore() = default;

std::unique_ptr<PgPushStore> PgPushStore::Open(const std::string& url, std::string& error) {
  try {
    auto impl = std::make_unique<Impl>(url);
    {
      PgPool::Lease db = impl->pool.Take();
      if (db->Exec("SELECT to_regclass('push_messages') IS NULL").Text(0, 0) == "t")
        throw std::runtime_error("the database has no push tables yet (brevanta-cloud migrate makes them)");
    }
    return std::unique_ptr<PgPushStore>(new PgPushStore(std::move(impl)));
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}

void PgPushStore::Register(std::string_view tokenHash, std::int64_t now) {
  PgPool::Lease db = impl_->pool.Take();
  db->Exec(
      "INSERT INTO push_registrations(token_hash, acknowledged, created, last_used) SELECT $1, value, $2, $2 "
      "FROM "
      "meta WHERE name = $3",
      {PgParam::Bytes(tokenHash), now, "push_latest"});
}

std::optional<PushBacklog> PgPushStore::Poll(std::string_view tokenHash, std::int64_t acknowledged,
                                             std::int64_t now, std::int64_t idleSince, std::size_t max) {
  PgPool::Lease db = impl_->pool.Take();
  return internal::InTransaction(*db, [&](PgConnection& c) -> std::optional<PushBacklog> {
    const PgResult found =
        c.Exec("SELECT acknowledged, last_used FROM push_registrations WHERE token_hash = $1 FOR UPDATE",
               {PgParam::Bytes(tokenHash)});
    if (found.empty()) return std::nullopt;
    const std::int64_t stored = found.Int(0, 0);
    const std::int64_t lastUsed = found.Int(0, 1);
    if (lastUsed < idleSince) return std::nullopt;
    PushBacklog backlog;
    backlog.horizon = Latest(c);
    const std::int64_t cursor = std::max(stored, std::min(acknowledged, backlog.horizon));
    if (cursor != stored || now - lastUsed >= kUseResolutionSeconds) {
      c.Exec("UPDATE push_registrations SET acknowledged = $2, last_used = $3 WHERE token_hash = $1",
             {PgParam::Bytes(tokenHash), cursor, now});
    }
    const PgResult messages =
        c.Exec("SELECT id, sender, text, sent FROM push_messages WHERE id > $1 ORDER BY id LIMIT $2",
               {cursor, static_cast<std::int64_t>(max)});
    for (int i = 0; i < messages.rows(); ++i) {
      backlog.messages.push_back(
          PushMessage{messages.Int(i, 0), messages.Text(i, 1), messages.Text(i, 2), messages.Int(i, 3)});
    }
    return backlog;
  });
}

std::int64_t PgPushStore::Send(std::string_view from, std::string_view text, std::int64_t now) {
  PgPool::Lease db = impl_->pool.Take();
  return internal::InTransaction(*db, [&](PgConnection& c) {
    // The id comes from a counter row held until the commit, so ids become visible in their order: a
    // copy that has seen id N can never later find a smaller one appear (a sequence could hand out N
    // and N - 1 to sends that commit the other way round).
    const std::int64_t id =
        c.Exec("UPDATE meta SET value = value + 1 WHERE name = $1 RETURNING value", {"push_latest"})
            .Int(0, 0);
    c.Exec("INSERT INTO push_messages(id, sender, text, sent) VALUES($1, $2, $3, $4)", {id, from, text, now});
    c.Exec("SELECT pg_notify($1, $2)", {kChannel, id});
    return id;
  });
}

std::int64_t PgPushStore::LatestMessageId() {
  PgPool::Lease db = impl_->pool.Take();
  return Latest(*db);
}

void PgPushStore::Prune(std::int64_t idleSince, std::int64_t keepSince, std::int64_t maxMessages) {
  PgPool::Lease db = impl_->pool.Take();
  internal::InTransaction(*db, [&](PgConnection& c) {
    c.Exec("DELETE FROM push_registrations WHERE last_used < $1", {idleSince});
    c.Exec("DELETE FROM push_messages WHERE sent < $1", {keepSince});
    c.Exec("DELETE FROM push_messages WHERE id <= $1", {Latest(c) - maxMessages});
  });
}

bool PgPushStore::AwaitSend(std::chrono::milliseconds longest) {
  std::lock_guard lock(impl_->listenMutex);
  try {
    if (!impl_->listener || !impl_->listener->healthy()) {
      impl_->listener.reset();
      auto listener = std::make_unique<PgConnection>(impl_->pool.url());
      listener->Exec(std::string("LISTEN ") + kChannel);
      impl_->listener = std::move(listener);
      // Whatever was sent before the LISTEN took effect is found by the caller's next look.
      return true;
    }
    PGconn* raw = impl_->listener->handle();
    pollfd in{PQsocket(raw), POLLIN, 0};
    if (::poll(&in, 1, static_cast<int>(longest.count())) < 0) return false;
    if (!PQconsumeInput(raw)) {
      impl_->listener.reset();
      return false;
    }
    while (PGnotify* note = PQnotifies(raw)) PQfreemem(note);
    return true;
  } catch (const std::exception&) {
    // The database is away: the caller waits as it would without notifications and asks again.
    impl_->listener.reset();
    return false;
  }
}

}  // namespace cloud
