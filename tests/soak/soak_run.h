#pragma once
// A bounded soak of the online match: many whole scripted matches at once through a real brevanta-rooms
// on loopback, every datagram through the fault stage (delay with jitter, loss, duplication,
// reordering), and the service killed and started again on its port while matches are in play. Each
// player is a phone of its own on a thread of its own (soak_player.h); the verdict (soak_verdict.h) holds
// every match and balance to the rules.
//
//   soak::SoakSettings settings;
//   settings.matches = 200;
//   const soak::SoakReport report = soak::RunSoak(settings, std::cout);
//   soak::PrintReport(report, std::cout);   // report.verdict.clean()

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "soak/soak_player.h"
#include "soak/soak_verdict.h"
#include "support/udp_fault_proxy.h"

namespace soak {

struct SoakSettings {
  int matches = 200;
  // Matches in play at once; 0: all of them. Every device holds its own generated art and sounds (about
  // 25 MB), so a hundred matches at once take some 5 GB.
  int concurrency = 100;
  // The service is killed (SIGKILL) and started again on its port once the players have shot this many
  // times in all, `restarts` times at that spacing; 0: five shots for every match in play at once.
  int restartAfterTurns = 0;
  int restarts = 1;
  // Both directions, every datagram.
  support::FaultSettings faults{.delay = std::chrono::milliseconds(15),
                                .jitter = std::chrono::milliseconds(20),
                                .loss = 0.02,
                                .duplicate = 0.01,
                                .reorder = 0.02};
  int rounds = 0;  // the match length setting of every match; 0 keeps the scene's own
  double frameSeconds = 1.0 / 60.0;
  std::chrono::seconds playerLimit{900};   // longest one player may take, menu to leaving
  std::chrono::seconds launchLimit{3600};  // no player is launched after this long
  // Between two launches: a device makes its art and sounds as it loads its first scenes, and the other
  // devices of its process stand still meanwhile, so launches must not outrun it.
  std::chrono::milliseconds launchGap{150};
  std::uint64_t seed = 1;
  // Processes the players are spread over, each running its share on threads of its own (this very
  // program, started again with --worker): the devices of one process move one at a time (see
  // FleetOptions::tickLock), so one process holds only so many. 0: every player in this process.
  int workers = 0;
  std::filesystem::path workerProgram;     // the brevanta-soak to start them from
  std::vector<std::string> roomsSettings;  // brevanta-rooms flags beyond --listen
  std::filesystem::path log;               // the devices' warnings; empty: a file in a temporary folder
  std::filesystem::path outcomes;          // every player's outcome as a line of JSON; empty: none
};

struct SoakReport {
  std::string failure;  // the soak could not run (the service or the fault stage did not start)
  Verdict verdict;
  support::FaultCounts faults;
  int restarts = 0;
  int turns = 0;
  double seconds = 0;
  std::filesystem::path log;
  std::vector<PlayerOutcome> players;
  bool clean() const { return failure.empty() && verdict.clean(); }
};

// Runs the soak, with a progress line every ten seconds to `progress`.
SoakReport RunSoak(const SoakSettings& settings, std::ostream& progress);

// A worker's share: players first to first + count - 1, at most `threads` at once, against the fault
// stage at `roomsAddress`. Each shot is reported to `out` as a line "shot", each finished player as a line
// "outcome" and its JSON.
struct WorkerSettings {
  std::string roomsAddress;
  int first = 0;
  int count = 0;
  int threads = 1;
};
int RunWorker(const SoakSettings& settings, const WorkerSettings& worker, std::ostream& out);
// The worker's flags, for a run that starts one; RunWorker's settings come back from them in main().
std::vector<std::string> WorkerArguments(const SoakSettings& settings, const WorkerSettings& worker);
// The figures: matches and how they ended, faults injected by kind, restarts, mismatches, balances.
void PrintReport(const SoakReport& report, std::ostream& out);

}  // namespace soak
