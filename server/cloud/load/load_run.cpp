#include "cloud/load/load_run.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "cloud_api/functions.h"

namespace cloud::load {

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::ordered_json;

// SetUp fills in the identity fields; score is the total kept on this side, which SaveBody sends
// along with each gain.
struct Player {
  std::string token;
  std::string userId;
  std::string name;
  std::int32_t score = 0;
};

std::string FunctionOf(const std::string& period) {
  if (period == "alltime") return std::string(cloud_api::kFetchAllTimeScores);
  if (period == "monthly") return std::string(cloud_api::kFetchMonthlyScores);
  return std::string(cloud_api::kFetchWeeklyScores);
}

// The inner object is dumped to text first, so the server gets JSON inside a JSON string:
// {"min":0} travels as {"body":"{\"min\":0}"}.
std::string Envelope(const ordered_json& inner) {
  return nlohmann::json{{"body", inner.dump()}}.dump();
}

// The caller must raise player.score before calling, because the body carries the new total next
// to the gain: a score of 40 and a gain of 5 are sent as 45 and 5. The record is dumped to a
// string of its own inside the body, so it ends up encoded twice once Envelope has wrapped it.
std::string SaveBody(const Player& player, std::int32_t delta) {
  const ordered_json record = {
      {"name", player.name}, {"id", player.userId}, {"points", player.score},
      {"avatar", -1},        {"coins", 5000},       {"level", 3},
      {"rank", 0},           {"gems", 10},          {"timestamp", "636913312439118356"},
      {"striker", 1},        {"strikers", "0:1"},   {"freeze", 20}};
  return Envelope({{"key", "brevanta"},
                   {"userId", player.userId},
                   {"score", player.score},
                   {"scoreDelta", delta},
                   {"data", record.dump()}});
}

httplib::Headers Bearer(const std::string& token) {
  return {{"Authorization", "Bearer " + token}};
}

// One player's identity, account and link; the error text when a step failed.
std::string SetUp(httplib::Client& client, const std::string& name, Player& player) {
  std::string failure;
  const auto json = [&](const httplib::Result& r) {
    if (!r) {
      failure = httplib::to_string(r.error());
    } else if (r->status != 200) {
      failure = "HTTP " + std::to_string(r->status) + " " + r->body;
    }
    return r && r->status == 200 ? nlohmann::json::parse(r->body, nullptr, false) : nlohmann::json();
  };
  const nlohmann::json identity =
      json(client.Post(std::string(cloud_api::kIdentityRoute), "{}", "application/json"));
  if (!identity.is_object() || !identity.contains("token")) return "no identity: " + failure;
  const nlohmann::json login =
      json(client.Post("/social/login", nlohmann::json{{"name", name}, {"password", name + "-pw"}}.dump(),
                       "application/json"));
  if (!login.is_object() || !login.contains("access_token")) return "no login: " + failure;
  const nlohmann::json link =
      json(client.Post(std::string(cloud_api::kIdentityLinkRoute), Bearer(identity["token"]),
                       nlohmann::json{{"logins", {{"graph.facebook.com", login["access_token"]}}}}.dump(),
                       "application/json"));
  if (!link.is_object() || !link.contains("token")) return "no link: " + failure;
  player.token = link["token"];
  player.userId = login["user_id"];
  player.name = name;
  return {};
}

// The function field is an index into the names list that RunLoad builds, which keeps a sample
// small.
struct Sample {
  std::uint8_t function;
  bool error;
  float ms;
};

// Sorts the caller's vector in place, so the order of the samples is lost. Failed requests are
// among the latencies and in the request count as well as in errors.
FunctionFigures Figures(std::vector<float>& ms, std::int64_t errors, double seconds) {
  FunctionFigures f;
  f.requests = static_cast<std::int64_t>(ms.size());
  f.errors = errors;
  f.per_second = seconds > 0 ? static_cast<double>(ms.size()) / seconds : 0;
  if (ms.empty()) return f;
  std::sort(ms.begin(), ms.end());
  // Takes the sample at position q times the count, rounded down and held to the last index. With
  // 150 samples p50 is ms[75], and p99 is ms[148], since 148.5 is cut to 148.
  const auto at = [&](double q) {
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
  };
  f.p50_ms = at(0.50);
  f.p99_ms = at(0.99);
  f.max_ms = ms.back();
  return f;
}

}  // namespace

LoadReport RunLoad(const LoadSettings& settings) {
  LoadReport report;
  const int connections = std::max(1, settings.connections);
  std::vector<Player> players(static_cast<std::size_t>(std::max(1, settings.players)));
  const std::string run = std::to_string(std::chrono::system_clock::now().time_since_epoch().count());

  // Set-up, spread over the connections.
  std::atomic<std::size_t> next{0};
  std::mutex errorMutex;
  std::vector<std::thread> threads;
  for (int c = 0; c < connections; ++c) {
    threads.emplace_back([&] {
      httplib::Client client(settings.host, settings.port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(std::chrono::seconds(60));
      for (std::size_t i = next++; i < players.size(); i = next++) {
        std::string error = SetUp(client, "load-" + run + "-" + std::to_string(i), players[i]);
        if (error.empty() && settings.rank_players) {
          players[i].score = 1 + static_cast<std::int32_t>(i % 1000);
          const auto r =
              client.Post(std::string(cloud_api::kFunctionsRoute) + std::string(cloud_api::kSaveScore),
                          Bearer(players[i].token), SaveBody(players[i], 1), "application/json");
          if (!r || r->status != 200) error = "first save refused";
        }
        if (!error.empty()) {
          std::lock_guard lock(errorMutex);
          if (report.error.empty()) report.error = "player " + std::to_string(i) + ": " + error;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  threads.clear();
  if (!report.error.empty()) return report;

  std::vector<std::string> names;
  for (const std::string& period : settings.periods) names.push_back(FunctionOf(period));
  const std::uint8_t saveIndex = static_cast<std::uint8_t>(names.size());
  names.push_back(std::string(cloud_api::kSaveScore));

  std::vector<std::vector<Sample>> samples(static_cast<std::size_t>(connections));
  const auto start = Clock::now();
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings.seconds));
  const double perConnection = settings.rate > 0 ? settings.rate / connections : 0;
  for (int c = 0; c < connections; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client(settings.host, settings.port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(std::chrono::seconds(30));
      std::mt19937 random(static_cast<unsigned>(c) * 7919u + 1);
      std::uniform_real_distribution<double> share(0, 1);
      std::uniform_int_distribution<std::int32_t> gain(1, 50);
      std::vector<Sample>& mine = samples[static_cast<std::size_t>(c)];
      mine.reserve(1 << 16);
      std::size_t turn = 0;
      // Players belong to one connection each, so a player's saves are never concurrent.
      std::vector<std::size_t> own;
      for (std::size_t i = static_cast<std::size_t>(c); i < players.size();
           i += static_cast<std::size_t>(connections)) {
        own.push_back(i);
      }
      if (own.empty()) own.push_back(static_cast<std::size_t>(c) % players.size());
      auto due = start;
      for (std::size_t n = 0;; ++n) {
        if (perConnection > 0) {
          // An open-loop schedule: latency counts from when the request was due, so a slow answer
          // cannot hide the requests it delayed.
          due = start +
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(n / perConnection));
          if (due >= end) break;
          std::this_thread::sleep_until(due);
        } else {
          due = Clock::now();
          if (due >= end) break;
        }
        Player& player = players[own[n % own.size()]];
        const bool save = share(random) < settings.save_share;
        const bool saving = save || names.size() == 1;
        const std::uint8_t function =
            saving ? saveIndex : static_cast<std::uint8_t>(turn++ % (names.size() - 1));
        std::string body;
        if (saving) {
          const std::int32_t delta = gain(random);
          player.score += delta;
          body = SaveBody(player, delta);
        } else {
          body = Envelope({{"key", "brevanta"}, {"min", 0}, {"max", 100}, {"userId", player.userId}});
        }
        const httplib::Result result = client.Post(std::string(cloud_api::kFunctionsRoute) + names[function],
                                                   Bearer(player.token), body, "application/json");
        const float ms = std::chrono::duration<float, std::milli>(Clock::now() - due).count();
        mine.push_back(Sample{function, !result || result->status != 200, ms});
      }
    });
  }
  for (std::thread& t : threads) t.join();
  report.seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<std::vector<float>> byFunction(names.size());
  std::vector<std::int64_t> errors(names.size(), 0);
  std::vector<float> all;
  std::int64_t allErrors = 0;
  for (const auto& list : samples) {
    for (const Sample& s : list) {
      byFunction[s.function].push_back(s.ms);
      all.push_back(s.ms);
      errors[s.function] += s.error ? 1 : 0;
      allErrors += s.error ? 1 : 0;
    }
  }
  for (std::size_t f = 0; f < names.size(); ++f) {
    if (!byFunction[f].empty())
      report.functions[names[f]] = Figures(byFunction[f], errors[f], report.seconds);
  }
  report.total = Figures(all, allErrors, report.seconds);
  return report;
}

// A set-up error replaces the whole table. Otherwise functions are listed in the map's name order,
// with the total after them.
std::string FormatReport(const LoadReport& report) {
  if (!report.error.empty()) return "set-up failed: " + report.error + "\n";
  std::string out;
  char line[256];
  const auto add = [&](const std::string& name, const FunctionFigures& f) {
    std::snprintf(line, sizeof(line),
                  "%-28s %9lld requests %10.1f/s  p50 %7.2f ms  p99 %7.2f ms  max %8.2f ms  errors %lld\n",
                  name.c_str(), static_cast<long long>(f.requests), f.per_second, f.p50_ms, f.p99_ms,
                  f.max_ms, static_cast<long long>(f.errors));
    out += line;
  };
  for (const auto& [name, figures] : report.functions) add(name, figures);
  add("all", report.total);
  std::snprintf(line, sizeof(line), "over %.1f s\n", report.seconds);
  out += line;
  return out;
}

}  // namespace cloud::load
