// A thin owner of PostgreSQL connections. Every statement is sent with its values as bound parameters
// (never spliced into the text); a failure throws PgError, which carries the server's SQLSTATE so a
// caller can tell a conflict it may retry from a fault.
#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cloud::internal {

class PgError : public std::runtime_error {
 public:
  PgError(const std::string& message, std::string sqlstate)
      : std::runtime_error(message), sqlstate_(std::move(sqlstate)) {}
  const std::string& sqlstate() const { return sqlstate_; }
  // A serialization failure, a deadlock or a unique violation: the transaction lost a race and may be
  // run again from its start.
  bool Retryable() const { return sqlstate_ == "40001" || sqlstate_ == "40P01" || sqlstate_ == "23505"; }

 private:
  std::string sqlstate_;
};

// One bound value: text (numbers as decimal text), binary bytes (bytea), or SQL NULL.
class PgParam {
 public:
  PgParam(std::string_view text) : value_(std::string(text)) {}     // NOLINT: values convert implicitly
  PgParam(const std::string& text) : value_(text) {}                // NOLINT
  PgParam(const char* text) : value_(std::string(text)) {}          // NOLINT
  PgParam(std::int64_t number) : value_(std::to_string(number)) {}  // NOLINT
  PgParam(std::int32_t number) : value_(std::to_string(number)) {}  // NOLINT
  static PgParam Bytes(std::string_view bytes) {
    PgParam p{std::string_view(bytes)};
    p.binary_ = true;
    return p;
  }
  static PgParam Null() {
    PgParam p{std::string_view()};
    p.value_.reset();
    return p;
  }
  const std::optional<std::string>& value() const { return value_; }
  bool binary() const { return binary_; }

 private:
  std::optional<std::string> value_;
  bool binary_ = false;
};

class PgResult {
 public:
  explicit PgResult(PGresult* result) : result_(result, &PQclear) {}
  int rows() const { return PQntuples(result_.get()); }
  bool empty() const { return rows() == 0; }
  bool IsNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
  std::string Text(int row, int column) const {
    return std::string(PQgetvalue(result_.get(), row, column),
                       static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
  }
  std::int64_t Int(int row, int column) const;
  // A bytea column, from its text form.
  std::string Bytes(int row, int column) const;
  // Rows a command touched (UPDATE, DELETE, INSERT).
  std::int64_t Changes() const;

 private:
  std::unique_ptr<PGresult, void (*)(PGresult*)> result_;
};

class PgConnection {
 public:
  // Connects to `url` (a postgresql:// URL or key=value string); throws PgError when it cannot.
  explicit PgConnection(const std::string& url);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  PgResult Exec(std::string_view sql, std::initializer_list<PgParam> params = {});
  PgResult Exec(std::string_view sql, const std::vector<PgParam>& params);
  // Whether the connection still works (a broken one is dropped rather than handed out again).
  bool healthy() const { return PQstatus(connection_) == CONNECTION_OK; }
  PGconn* handle() { return connection_; }

 private:
  PGconn* connection_ = nullptr;
  std::map<std::string, std::string> prepared_;  // statement text -> its name on this connection
};

// Runs `work` in a transaction of its own on `connection`, again from its start when it lost a race
// (see PgError::Retryable), and commits; the commit is durable when this returns.
template <class Work>
auto InTransaction(PgConnection& connection, Work&& work) -> decltype(work(connection)) {
  for (int attempt = 1;; ++attempt) {
    connection.Exec("BEGIN");
    try {
      if constexpr (std::is_void_v<decltype(work(connection))>) {
        work(connection);
        connection.Exec("COMMIT");
        return;
      } else {
        auto result = work(connection);
        connection.Exec("COMMIT");
        return result;
      }
    } catch (const PgError& e) {
      try {
        connection.Exec("ROLLBACK");
      } catch (...) {
        // A broken connection: the pool drops it.
      }
      if (!e.Retryable() || attempt >= 20) throw;
    } catch (...) {
      try {
        connection.Exec("ROLLBACK");
      } catch (...) {
        // As above.
      }
      throw;
    }
  }
}

// Connections to one database, made as they are first needed, at most `size` at once; a request waits
// for a free one.
class PgPool {
 public:
  PgPool(std::string url, std::size_t size) : url_(std::move(url)), size_(size) {}

  class Lease {
   public:
    Lease(PgPool& pool, std::unique_ptr<PgConnection> connection)
        : pool_(pool), connection_(std::move(connection)) {}
    ~Lease() { pool_.Return(std::move(connection_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PgConnection& operator*() { return *connection_; }
    PgConnection* operator->() { return connection_.get(); }

   private:
    PgPool& pool_;
    std::unique_ptr<PgConnection> connection_;
  };

  Lease Take();
  const std::string& url() const { return url_; }

 private:
  void Return(std::unique_ptr<PgConnection> connection);

  const std::string url_;
  const std::size_t size_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<PgConnection>> idle_;
  std::size_t open_ = 0;
};

}  // namespace cloud::internal
