#include "platform/app.h"

#include <cassert>
#include <utility>

#include "platform/app/internal/spawn.h"
#include "platform/log.h"

#ifndef BREVANTA_VERSION_LABEL_TEXT
#error "BREVANTA_VERSION_LABEL_TEXT must be set by the build"
#endif

namespace engine {

namespace {

// Web pages (the store page, the maker's pages) and mail drafts; a plain http link could be changed on
// its way, and the desktop has no store application to take market links.
constexpr std::string_view kWebScheme = "https://";
constexpr std::string_view kMailScheme = "mailto:";
// Enough of a refused link to recognise it in the log without copying a whole payload there.
constexpr size_t kLoggedLinkLength = 200;

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// An allowed scheme (case-insensitive, as schemes are) followed by a non-empty host, and no spaces
// or control characters anywhere: a well-formed link has them percent-encoded, and xdg-open hands
// the text on to other programs that might split it.
bool IsOpenableURL(std::string_view url) {
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  if (StartsWithIgnoringCase(url, kWebScheme)) {
    const std::string_view rest = url.substr(kWebScheme.size());
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
  }
  // A draft may name no recipient ("mailto:?subject=..."), but must say something.
  return StartsWithIgnoringCase(url, kMailScheme) && url.size() > kMailScheme.size();
}

}  // namespace

std::unique_ptr<App> App::Create(std::shared_ptr<Logger> log, std::shared_ptr<LocalClock> clock,
                                 Spawner spawner) {
  if (!log) log = Logger::Create("app");
  if (!clock) clock = std::make_shared<SystemLocalClock>();
  if (!spawner) {
    spawner = [log](const std::vector<std::string>& argv) {
      std::string error;
      if (app_internal::SpawnDetached(argv, &error)) return true;
      log->error("could not start {}: {}", argv.empty() ? std::string() : argv[0], error);
      return false;
    };
  }
  return std::unique_ptr<App>(new App(std::move(log), std::move(clock), std::move(spawner)));
}

App::App(std::shared_ptr<Logger> log, std::shared_ptr<LocalClock> clock, Spawner spawner)
    : log_(std::move(log)), clock_(std::move(clock)), spawner_(std::move(spawner)) {
  assert(log_ && clock_ && spawner_);
}

std::string App::VersionLabel() const {
  return BREVANTA_VERSION_LABEL_TEXT;
}

int64_t App::LocalTicks() const {
  return clock_->NowTicks();
}

bool App::OpenURL(std::string_view url) {
  if (!IsOpenableURL(url)) {
    log_->warn("refused to open link {:?}: only https and mailto links are opened",
               url.substr(0, kLoggedLinkLength));
    return false;
  }
  return spawner_({"xdg-open", std::string(url)});
}

void App::Quit() {
  quitRequested_.store(true);
}

bool App::QuitRequested() const {
  return quitRequested_.load();
}

}  // namespace engine
