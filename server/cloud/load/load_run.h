// brevanta-cloud-load's engine: simulated players, each its own identity linked to its own stand-in
// account, doing listings and saves over keep-alive connections; latencies per function.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cloud::load {

struct LoadSettings {
  std::string host = "127.0.0.1";
  int port = 5080;
  int players = 100;
  int connections = 50;
  double seconds = 10;
  // Requests per second over all connections; 0: each connection sends its next request as soon as the
  // last is answered.
  double rate = 0;
  // Share of requests that are saves; the rest are listings.
  double save_share = 0.1;
  // Listings asked for, in turn: "alltime", "monthly", "weekly".
  std::vector<std::string> periods = {"alltime", "monthly", "weekly"};
  // Each player saves once before the measurement, so every listing also looks up a ranked player.
  bool rank_players = true;
};

struct FunctionFigures {
  std::int64_t requests = 0;
  std::int64_t errors = 0;
  double per_second = 0;
  double p50_ms = 0;
  double p99_ms = 0;
  double max_ms = 0;
};

struct LoadReport {
  std::string error;  // set when the players could not be set up; nothing was measured then
  double seconds = 0;
  std::map<std::string, FunctionFigures> functions;  // by function name
  FunctionFigures total;
};

LoadReport RunLoad(const LoadSettings& settings);
std::string FormatReport(const LoadReport& report);

}  // namespace cloud::load
