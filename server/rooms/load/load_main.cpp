// brevanta-rooms-load: N rooms of two clients against a running brevanta-rooms, at the match's pattern.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "rooms/load/load_run.h"
#include "rooms_enet/enet_server.h"
#include "transport/endpoint.h"

// Exits with 0 when all the requested rooms formed and nothing was lost, reordered or failed, with
// 1 when the run fell short of that, and with 2 when the server text does not parse. CLI11_PARSE
// returns from here by itself for help or a bad option, with a code of its own.
int main(int argc, char** argv) {
  // CLI11 writes the parsed values into these variables by reference, so an option that is not
  // given leaves the value it was initialised with. Times stay plain doubles until after the
  // parse, when they become Micros.
  rooms::load::LoadSettings settings;
  std::string server = "127.0.0.1:5055";
  double seconds = 10;
  double call_interval_ms = 100;
  double stream_hz = 20;
  double turn_seconds = 30;
  double setup_seconds = 60;
  double drain_seconds = 2;

  CLI::App app{
      "brevanta-rooms-load: rooms of two clients doing what a match does, with relay latency and loss"};
  app.add_option("--server", server, "The room server (HOST:PORT)")->capture_default_str();
  app.add_option(
      "--directory", settings.directory,
      "A fleet's directory (http://HOST:PORT): each room is made where it says, instead of --server");
  // Must come before the option is added: capture_default_str copies the value of that moment into
  // the help text.
  settings.ports = rooms::enet::DefaultHosts();
  app.add_option("--ports", settings.ports,
                 "Spread rooms over this many consecutive server ports (default: as many as brevanta-rooms "
                 "opens on this machine)")
      ->capture_default_str()
      ->check(CLI::Range(1, 64));
  app.add_option("--rooms", settings.rooms, "Rooms of two clients")
      ->capture_default_str()
      ->check(CLI::Range(1, 100000));
  app.add_option("--seconds", seconds, "Measured seconds")
      ->capture_default_str()
      ->check(CLI::Range(1.0, 3600.0));
  app.add_option("--threads", settings.threads,
                 "Client threads (0: one per 500 clients, up to the cores less two)")
      ->capture_default_str();
  app.add_option("--call-interval-ms", call_interval_ms, "Time between one client's remote calls")
      ->capture_default_str()
      ->check(CLI::Range(1.0, 10000.0));
  // The lower bound keeps the division below finite: 0.1 Hz gives an interval of 10 s, 1000 Hz one
  // of 1000 us.
  app.add_option("--stream-hz", stream_hz, "Stream batches per second per client")
      ->capture_default_str()
      ->check(CLI::Range(0.1, 1000.0));
  app.add_option("--stream-objects", settings.stream_objects,
                 "Poses in each stream batch (the aiming line streams 40)")
      ->capture_default_str()
      ->check(CLI::Range(1, 64));
  app.add_option("--turn-seconds", turn_seconds, "Time between turns begun by each room's master")
      ->capture_default_str()
      ->check(CLI::Range(1.0, 3600.0));
  app.add_option("--setup-seconds", setup_seconds, "Longest wait for every room to fill")
      ->capture_default_str();
  app.add_option("--drain-seconds", drain_seconds, "Wait after the last send before counting")
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  // Checked even with a directory given, so the text has to parse in that case too.
  const auto endpoint = rooms::transport::ParseEndpoint(server);
  if (!endpoint) {
    std::fprintf(stderr, "brevanta-rooms-load: --server wants HOST:PORT, got '%s'\n", server.c_str());
    return 2;
  }
  // Cuts to whole microseconds: 20 Hz is 0.05 s and becomes 50000, and 100 ms is 0.1 s and becomes
  // 100000.
  const auto micros = [](double s) { return rooms::Micros(static_cast<std::int64_t>(s * 1e6)); };
  settings.server = *endpoint;
  settings.duration = micros(seconds);
  settings.call_interval = micros(call_interval_ms / 1000.0);
  settings.stream_interval = micros(1.0 / stream_hz);
  settings.turn_interval = micros(turn_seconds);
  settings.setup_timeout = micros(setup_seconds);
  settings.drain = micros(drain_seconds);

  // Blocks through setup, the measured time and the drain, until the worker threads have ended.
  const rooms::load::LoadReport r = rooms::load::RunLoad(settings);
  // The configured duration, not the elapsed time: messages that arrive during the drain still
  // count in the relayed rates. The option's range keeps it at 1 or more, so the divisions below
  // are sound.
  const double s = r.seconds;
  std::printf("rooms %d of %d  clients %d  seconds %.0f\n", r.rooms_formed, settings.rooms, r.clients, s);
  std::printf(
      "messages per second: sent %.0f  relayed %.0f  (calls %.0f/s sent, %.0f/s relayed; stream batches "
      "%.0f/s sent, %.0f/s relayed, %.0f poses/s; turns %llu)\n",
      static_cast<double>(r.calls_sent + r.streams_sent + r.turns_begun) / s,
      static_cast<double>(r.calls_received + r.streams_received + r.property_events) / s,
      static_cast<double>(r.calls_sent) / s, static_cast<double>(r.calls_received) / s,
      static_cast<double>(r.streams_sent) / s, static_cast<double>(r.streams_received) / s,
      static_cast<double>(r.poses_received) / s, static_cast<unsigned long long>(r.turns_begun));
  std::printf("relay latency (reliable calls) p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", r.call_latency.p50_ms,
              r.call_latency.p99_ms, r.call_latency.max_ms);
  std::printf("relay latency (streamed positions) p50 %.3f ms  p99 %.3f ms  max %.3f ms\n",
              r.stream_latency.p50_ms, r.stream_latency.p99_ms, r.stream_latency.max_ms);
  std::printf("lost %llu  reordered %llu  failures %llu\n", static_cast<unsigned long long>(r.lost),
              static_cast<unsigned long long>(r.reordered), static_cast<unsigned long long>(r.failures));
  for (const std::string& problem : r.problems) std::printf("  problem: %s\n", problem.c_str());
  // Looking at the failure count is enough to cover the problem texts, since each text was counted
  // there even when the printed list was full.
  const bool clean = r.rooms_formed == settings.rooms && r.lost == 0 && r.reordered == 0 && r.failures == 0;
  return clean ? 0 : 1;
}
