// brevanta-soak: many whole scripted online matches at once through a brevanta-rooms of its own on
// loopback, behind the fault stage, with the service killed and started again while they play. Prints
// the figures at the end; exits 0 only when every match ended at the whistle with the same score on both
// devices or in the disconnect handling, with every balance right and nobody hung.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <thread>

#include "soak/soak_run.h"

// One program plays two roles. Without --worker it parses the settings, runs the soak and turns
// the report into the exit code; with it, the same parsing serves a child process that plays a
// share of the players. Flags with units are parsed into plain numbers first and converted once
// parsing is done.
int main(int argc, char** argv) {
  soak::SoakSettings s;
  // These defaults are the ones that count: they are written over the matching fields of the
  // settings after parsing, whether or not the flag was given.
  double delayMs = 15, jitterMs = 20, reorderHoldMs = 30, frameHz = 60;
  int playerLimitS = 900, launchLimitS = 3600;
  double launchGapMs = 150;
  std::string log;
  CLI::App app{"brevanta-soak: whole scripted matches through a fault stage and a service restart"};
  app.add_option("--matches", s.matches, "Matches (two players each)")
      ->capture_default_str()
      ->check(CLI::Range(1, 5000));
  app.add_option("--concurrency", s.concurrency, "Matches in play at once (0: all)")
      ->capture_default_str()
      ->check(CLI::Range(0, 5000));
  app.add_option("--restarts", s.restarts, "Times the service is killed and started again")
      ->capture_default_str()
      ->check(CLI::Range(0, 100));
  // The 0 is resolved later, in the constructor of Soak, because it depends on the matches in
  // play: 20 at once gives a restart every 100 shots.
  app.add_option("--restart-after-turns", s.restartAfterTurns,
                 "Shots by all players between restarts (0: five for every match in play at once)")
      ->capture_default_str()
      ->check(CLI::Range(0, 10000000));
  app.add_option("--delay-ms", delayMs, "Delay of every datagram, each way")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 2000.0));
  app.add_option("--jitter-ms", jitterMs, "Uniform extra delay up to this")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 2000.0));
  app.add_option("--loss", s.faults.loss, "Share of datagrams lost")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 0.5));
  app.add_option("--duplicate", s.faults.duplicate, "Share of datagrams sent twice")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 0.5));
  app.add_option("--reorder", s.faults.reorder, "Share of datagrams held back so later ones overtake them")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 0.5));
  app.add_option("--reorder-hold-ms", reorderHoldMs, "How long a reordered datagram is held back")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 2000.0));
  app.add_option("--rounds", s.rounds, "Match length setting (0: the scene's own; 2: a match to one goal)")
      ->capture_default_str()
      ->check(CLI::Range(0, 9));
  app.add_option("--frame-hz", frameHz, "Frames per second of every device")
      ->capture_default_str()
      ->check(CLI::Range(10.0, 240.0));
  app.add_option("--player-limit-s", playerLimitS, "Longest one player may take, menu to leaving")
      ->capture_default_str()
      ->check(CLI::Range(30, 7200));
  app.add_option("--launch-limit-s", launchLimitS, "No player is launched after this long")
      ->capture_default_str()
      ->check(CLI::Range(1, 86400));
  app.add_option("--launch-gap-ms", launchGapMs, "Between two players' launches")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 100000.0));
  app.add_option("--seed", s.seed, "Seed of the fault stage and the devices")->capture_default_str();
  std::string outcomes;
  app.add_option("--outcomes", outcomes, "File for every player's outcome, a line of JSON each");
  app.add_option("--log", log, "File for the devices' warnings (default: beside a temporary folder)");
  // The values are appended to the service's own command line at the first start and again at each
  // restart. The form with "=" is needed because a value that begins with dashes would otherwise
  // be taken for a flag of this program.
  app.add_option("--rooms-flag", s.roomsSettings,
                 "A flag for brevanta-rooms (repeat; e.g. --rooms-flag=--hosts --rooms-flag=2)");
  // Half the hardware threads, held between 1 and 8: 6 threads give 3 workers and 32 give 8. An
  // unknown count is reported as 0 and gives 1. It is set before the option is added so that the
  // help shows it as the default.
  s.workers = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u));
  app.add_option("--workers", s.workers,
                 "Processes the players are spread over (0: all in this one; the devices of one process move "
                 "one at a time)")
      ->capture_default_str()
      ->check(CLI::Range(0, 64));
  // A worker: started by the run with its share of the players; reports on standard output.
  bool worker = false;
  // Filled only by the flags below, which WorkerArguments writes; the empty group keeps them out
  // of the help text.
  soak::WorkerSettings share;
  app.add_flag("--worker", worker)->group("");
  app.add_option("--worker-rooms", share.roomsAddress)->group("");
  app.add_option("--worker-first", share.first)->group("")->check(CLI::Range(0, 100000));
  app.add_option("--worker-count", share.count)->group("")->check(CLI::Range(0, 100000));
  app.add_option("--worker-threads", share.threads)->group("")->check(CLI::Range(1, 10000));
  // On a bad value or --help this macro returns from main, so nothing has been started by then.
  CLI11_PARSE(app, argc, argv);

  // Fractions of a millisecond survive down to the microsecond: 0.5 becomes 500 µs.
  const auto ms = [](double v) { return std::chrono::microseconds(static_cast<std::int64_t>(v * 1000)); };
  s.faults.delay = ms(delayMs);
  s.faults.jitter = ms(jitterMs);
  s.faults.reorderHold = ms(reorderHoldMs);
  s.frameSeconds = 1.0 / frameHz;
  s.playerLimit = std::chrono::seconds(playerLimitS);
  s.launchLimit = std::chrono::seconds(launchLimitS);
  // Whole milliseconds only; a fraction is cut off, so 150.7 becomes 150.
  s.launchGap = std::chrono::milliseconds(static_cast<std::int64_t>(launchGapMs));
  s.log = log;
  s.outcomes = outcomes;
  // In a worker, standard output is the line stream its parent reads, so progress and report text
  // must stay out of this branch.
  if (worker) return soak::RunWorker(s, share, std::cout);
  // The link names the running binary itself, so workers start the same program whatever the
  // working directory or the name it was called by. The path exists on Linux only, and the call
  // throws when it cannot be read.
  s.workerProgram = std::filesystem::read_symlink("/proc/self/exe");
  const soak::SoakReport report = soak::RunSoak(s, std::cout);
  soak::PrintReport(report, std::cout);
  return report.clean() ? 0 : 1;
}
