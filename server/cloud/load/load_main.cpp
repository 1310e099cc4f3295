// brevanta-cloud-load: simulated players doing listings and saves against a running brevanta-cloud.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <sstream>

#include "cloud/load/load_run.h"

int main(int argc, char** argv) {
  cloud::load::LoadSettings settings;
  std::string server = "127.0.0.1:5080";
  std::string periods = "alltime,monthly,weekly";

  CLI::App app{
      "brevanta-cloud-load: players (each its own identity and linked account) doing listings and saves"};
  app.add_option("--server", server, "The service (HOST:PORT)")->capture_default_str();
  app.add_option("--players", settings.players, "Simulated players")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000000));
  app.add_option("--connections", settings.connections, "Keep-alive connections, one thread each")
      ->capture_default_str()
      ->check(CLI::Range(1, 4096));
  app.add_option("--seconds", settings.seconds, "Measured seconds")
      ->capture_default_str()
      ->check(CLI::Range(0.1, 3600.0));
  app.add_option("--rate", settings.rate, "Requests per second over all connections (0: as fast as answered)")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  app.add_option("--save-share", settings.save_share, "Share of requests that are saves (0 to 1)")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--periods", periods, "Listings to ask for, comma-separated: alltime, monthly, weekly")
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  // The last colon splits host from port. A missing colon or an empty host ends the run with
  // status 2 before a request is sent.
  const std::size_t colon = server.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    std::fprintf(stderr, "brevanta-cloud-load: --server wants HOST:PORT, got '%s'\n", server.c_str());
    return 2;
  }
  settings.host = server.substr(0, colon);
  settings.port = std::atoi(server.c_str() + colon + 1);
  // The built-in default list is dropped first, so the option replaces it instead of adding to it:
  // "monthly,weekly" leaves two listings, asked for in that order.
  settings.periods.clear();
  std::stringstream list(periods);
  // An empty text yields no item, and a trailing comma is ignored; an empty item between two
  // commas is read as a name and refused.
  for (std::string period; std::getline(list, period, ',');) {
    if (period != "alltime" && period != "monthly" && period != "weekly") {
      std::fprintf(stderr, "brevanta-cloud-load: unknown period '%s'\n", period.c_str());
      return 2;
    }
    settings.periods.push_back(period);
  }
  // With a save share of 1.0 no listing is ever requested, so an empty list is accepted only then.
  if (settings.periods.empty() && settings.save_share < 1.0) {
    std::fprintf(stderr, "brevanta-cloud-load: no listings to ask for\n");
    return 2;
  }
  const cloud::load::LoadReport report = cloud::load::RunLoad(settings);
  std::fputs(cloud::load::FormatReport(report).c_str(), stdout);
  // Only a failed set-up changes the exit status. Requests that fail during the measurement are
  // counted in the printed figures, and the status stays 0.
  return report.error.empty() ? 0 : 1;
}
