#include "cloud/internal/pg_db.h"

#include <charconv>

namespace cloud::internal {

namespace {

[[noreturn]] void Throw(PGresult* result, PGconn* connection) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(connection);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  PQclear(result);
  throw PgError(message.empty() ? "the database failed" : message, state ? state : "");
}

}  // namespace

std::int64_t PgResult::Int(int row, int column) const {
  const char* text = PQgetvalue(result_.get(), row, column);
  const char* end = text + PQgetlength(result_.get(), row, column);
  std::int64_t value = 0;
  const auto [at, error] = std::from_chars(text, end, value);
  if (error != std::errc() || at != end) throw PgError("not an integer in a database answer", "");
  return value;
}

std::string PgResult::Bytes(int row, int column) const {
  std::size_t length = 0;
  unsigned char* raw = PQunescapeBytea(
      reinterpret_cast<const unsigned char*>(PQgetvalue(result_.get(), row, column)), &length);
  if (!raw) throw PgError("out of memory reading bytes", "");
  std::string bytes(reinterpret_cast<const char*>(raw), length);
  PQfreemem(raw);
  return bytes;
}

std::int64_t PgResult::Changes() const {
  const char* text = PQcmdTuples(result_.get());
  return text && *text ? std::stoll(text) : 0;
}

PgConnection::PgConnection(const std::string& url) : connection_(PQconnectdb(url.c_str())) {
  if (PQstatus(connection_) != CONNECTION_OK) {
    std::string message = PQerrorMessage(connection_);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    PQfinish(connection_);
    connection_ = nullptr;
    throw PgError("cannot connect to the database: " + message, "08000");
  }
  // Notices (a NOTICE for CREATE ... IF NOT EXISTS) are not the service's log.
  PQsetNoticeProcessor(
      connection_, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() {
  if (connection_) PQfinish(connection_);
}

PgResult PgConnection::Exec(std::string_view sql, std::initializer_list<PgParam> params) {
  return Exec(sql, std::vector<PgParam>(params));
}

PgResult PgConnection::Exec(std::string_view sql, const std::vector<PgParam>& params) {
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
  for (const PgParam& p : params) {
    values.push_back(p.value() ? p.value()->data() : nullptr);
    lengths.push_back(p.value() ? static_cast<int>(p.value()->size()) : 0);
    formats.push_back(p.binary() ? 1 : 0);
  }
  std::string text(sql);
  PGresult* result = nullptr;
  if (params.empty()) {
    // Transaction control and schema statements cannot be prepared; they run as they are.
    result = PQexec(connection_, text.c_str());
  } else {
    // Statements with values are prepared once per connection and then only executed.
    auto found = prepared_.find(text);
    if (found == prepared_.end()) {
      const std::string name = "s" + std::to_string(prepared_.size());
      PGresult* made =
          PQprepare(connection_, name.c_str(), text.c_str(), static_cast<int>(params.size()), nullptr);
      if (!made || PQresultStatus(made) != PGRES_COMMAND_OK) Throw(made, connection_);
      PQclear(made);
      found = prepared_.emplace(std::move(text), name).first;
    }
    result = PQexecPrepared(connection_, found->second.c_str(), static_cast<int>(params.size()),
                            values.data(), lengths.data(), formats.data(), 0);
  }
  const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Throw(result, connection_);
  return PgResult(result);
}

PgPool::Lease PgPool::Take() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return !idle_.empty() || open_ < size_; });
  if (!idle_.empty()) {
    std::unique_ptr<PgConnection> connection = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(connection));
  }
  ++open_;
  lock.unlock();
  try {
    return Lease(*this, std::make_unique<PgConnection>(url_));
  } catch (...) {
    lock.lock();
    --open_;
    freed_.notify_one();
    throw;
  }
}

void PgPool::Return(std::unique_ptr<PgConnection> connection) {
  {
    std::lock_guard lock(mutex_);
    if (connection && connection->healthy()) {
      idle_.push_back(std::move(connection));
    } else {
      --open_;
    }
  }
  freed_.notify_one();
}

}  // namespace cloud::internal
