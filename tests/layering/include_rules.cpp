#include "layering/include_rules.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <regex>
#include <string_view>

namespace layering {

namespace fs = std::filesystem;

namespace {

// What a folder may include besides itself. The first rule whose folder matches is the folder's rule;
// "x/*" matches every folder below x. "src/platform" stands for the engine's public headers
// (src/platform/*.h), the only part of it open to the game; the kinds' own folders are open to each
// other. A public header of the engine counts, as an includer, as part of its kind.
struct Rule {
  std::string_view folder;
  std::vector<std::string_view> may_include;
  bool reaches_internals = false;  // may include another folder's internal/ (what a test or bench tests)
};

const std::vector<Rule>& Rules() {
  static const std::vector<Rule> rules = {
      // The engine never includes the game nor the services. Its public headers gather their kind's
      // files; the room client alone speaks the wire: the room protocol and the client's ENet host.
      {"src/platform/multiplayer", {"src/platform", "src/platform/*", "net/protocol", "net/transport"}},
      // The backend's client speaks the cloud's contract.
      {"src/platform/cloud", {"src/platform", "src/platform/*", "net/cloud_api"}},
      {"src/platform/*", {"src/platform", "src/platform/*"}},
      // The game: one folder per subsystem, each on the engine's public headers and core/.
      {"src/core", {"src/platform", "net/cloud_api"}},
      {"src/match", {"src/platform", "src/core"}},
      {"src/carrom", {"src/platform", "src/core"}},
      {"src/menu", {"src/platform", "src/core"}},
      {"src/social", {"src/platform", "src/core", "net/cloud_api"}},
      {"src/cards", {"src/platform", "src/core"}},
      // The generated art stands alone (SDL's surfaces and fonts only), so every layer, tool and test
      // can draw with it and it can be previewed without a device.
      {"src/scenes/art", {}},
      {"src/scenes",
       {"src/platform", "src/core", "src/match", "src/carrom", "src/menu", "src/social", "src/cards",
        "src/scenes/art"}},
      // main() wires everything, and hosts the in-process room service of the demo and the driver.
      {"src/app", {"src/*", "net/protocol", "net/transport", "server/rooms"}},
      // The wire between the game and the services includes neither: the protocol and the cloud's
      // contract stand alone, the client's host on the protocol, and the room service's host on it and
      // the service it carries.
      {"net/protocol", {}},
      {"net/transport", {"net/protocol"}},
      {"net/rooms_enet", {"net/protocol", "server/rooms"}},
      {"net/cloud_api", {}},
      // The services never include the game.
      {"server/rooms", {"net/protocol", "net/transport", "net/rooms_enet"}},
      {"server/cloud", {"net/cloud_api"}},
      // Tests and benchmarks include what they test; those of the wire and the services stay off src/
      // (the services' tests may use the test rig, whose launchers start the service programs).
      {"tests/net", {"net/*"}, true},
      {"tests/server", {"server/*", "net/*", "tests/support"}, true},
      {"tests/*", {"*"}, true},
      {"bench/rooms", {"server/*", "net/*"}, true},
      {"bench/*", {"*"}, true},
      {"fuzz", {"server/*", "net/*"}, true},
  };
  return rules;
}

// Internal folders that serve several kinds, and the kinds they serve: the physics kinds share their
// report code, and nothing else may reach it.
struct SharedInternals {
  std::string_view folder;
  std::vector<std::string_view> users;
};

const std::vector<SharedInternals>& Shared() {
  static const std::vector<SharedInternals> shared = {
      {"src/platform/physics_common", {"src/platform/physics2d", "src/platform/physics3d"}},
  };
  return shared;
}

bool SharesInternalsWith(std::string_view folder, std::string_view user) {
  return std::any_of(Shared().begin(), Shared().end(), [&](const SharedInternals& s) {
    return s.folder == folder && std::find(s.users.begin(), s.users.end(), user) != s.users.end();
  });
}

// Where a quoted include that names no existing file would live, by its first component.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kRootOf = {{
    {"platform", "src"},
    {"core", "src"},
    {"match", "src"},
    {"carrom", "src"},
    {"menu", "src"},
    {"social", "src"},
    {"cards", "src"},
    {"scenes", "src"},
    {"app", "src"},
    {"protocol", "net"},
    {"transport", "net"},
    {"rooms_enet", "net"},
    {"cloud_api", "net"},
    {"rooms", "server"},
    {"cloud", "server"},
    {"support", "tests"},
}};

constexpr std::array<std::string_view, 4> kIncludeRoots = {"src", "net", "server", "tests"};
constexpr std::array<std::string_view, 6> kSourceFolders = {"src", "net", "server", "tests", "bench", "fuzz"};

bool Matches(std::string_view pattern, std::string_view folder) {
  if (pattern == "*") return true;
  if (pattern.ends_with("/*")) {
    const std::string_view prefix = pattern.substr(0, pattern.size() - 1);  // keeps the '/'
    return folder.starts_with(prefix) && folder.size() > prefix.size();
  }
  return pattern == folder;
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  for (const fs::path& part : fs::path(path)) parts.push_back(part.generic_string());
  return parts;
}

// The folder a file belongs to, as an includer: src/platform/engine.h speaks for the engine kind.
std::string FolderOf(const std::string& file) {
  const std::vector<std::string> parts = Components(file);
  if (parts.size() < 2) return file;
  if (parts[0] == "fuzz") return "fuzz";
  if (parts.size() == 2) return parts[0];
  if (parts[0] == "src" && parts[1] == "platform") {
    if (parts.size() == 3) return "src/platform/" + fs::path(parts[2]).stem().string();
    return "src/platform/" + parts[2];
  }
  if (parts.size() > 3 && parts[0] == "src" && parts[1] == "scenes" && parts[2] == "art")
    return "src/scenes/art";
  return parts[0] + "/" + parts[1];
}

// The folder a file belongs to, as an included file: src/platform/engine.h is a public header.
struct Target {
  std::string folder;
  bool internal = false;
};

Target TargetOf(const std::string& file) {
  const std::vector<std::string> parts = Components(file);
  Target target;
  if (parts.size() == 3 && parts[0] == "src" && parts[1] == "platform") {
    target.folder = "src/platform";
    return target;
  }
  target.folder = FolderOf(file);
  const std::size_t depth = std::count(target.folder.begin(), target.folder.end(), '/') + 1;
  target.internal =
      std::find(parts.begin() + std::min(depth, parts.size()), parts.end(), "internal") != parts.end();
  return target;
}

const Rule* RuleFor(std::string_view folder) {
  for (const Rule& rule : Rules()) {
    if (Matches(rule.folder, folder)) return &rule;
  }
  return nullptr;
}

std::string Join(const std::vector<std::string_view>& items) {
  if (items.empty()) return "nothing outside itself";
  std::string out;
  for (const std::string_view item : items) {
    if (!out.empty()) out += ", ";
    out += item == "src/platform" ? "src/platform/*.h" : std::string(item);
  }
  return out;
}

class Checker {
 public:
  explicit Checker(fs::path root) : root_(std::move(root)) {}

  void CheckFile(const std::string& file) {
    std::ifstream in(root_ / file);
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
      ++line;
      std::smatch match;
      if (text.find("include") == std::string::npos || !std::regex_search(text, match, kInclude)) continue;
      CheckInclude(file, line, match[2].str(), match[1].str() == "\"");
    }
  }

  std::vector<Violation> Take() { return std::move(violations_); }

 private:
  bool IsFile(const fs::path& relative) const {
    std::error_code error;
    return fs::is_regular_file(root_ / relative, error);
  }

  // The included file relative to the root, when it can be placed; nullopt for a system header.
  std::optional<std::string> Place(const std::string& file, const std::string& include, bool quoted,
                                   std::string& problem) const {
    std::vector<fs::path> candidates;
    if (quoted) candidates.push_back(fs::path(file).parent_path() / include);
    for (const std::string_view root : kIncludeRoots) candidates.push_back(fs::path(root) / include);
    for (const fs::path& candidate : candidates) {
      const fs::path normal = candidate.lexically_normal();
      if (normal.empty() || *normal.begin() == "..") continue;
      if (IsFile(normal)) return normal.generic_string();
    }
    if (!quoted) return std::nullopt;
    const std::string first = fs::path(include).begin()->generic_string();
    for (const auto& [folder, root] : kRootOf) {
      if (first == folder) return (fs::path(root) / include).lexically_normal().generic_string();
    }
    problem = "names no file of the tree and no folder of the layering table";
    return std::nullopt;
  }

  void CheckInclude(const std::string& file, int line, const std::string& include, bool quoted) {
    std::string problem;
    const std::optional<std::string> placed = Place(file, include, quoted, problem);
    if (!placed) {
      if (!problem.empty()) violations_.push_back({file, line, include, problem});
      return;
    }
    const std::string from = FolderOf(file);
    const Target to = TargetOf(*placed);
    if (to.folder == from) return;
    const Rule* rule = RuleFor(from);
    if (rule == nullptr) {
      violations_.push_back(
          {file, line, include,
           from + " has no layering rule: give it a place in tests/layering/include_rules.cpp"});
      return;
    }
    if (to.internal && !rule->reaches_internals && !SharesInternalsWith(to.folder, from)) {
      violations_.push_back(
          {file, line, include,
           to.folder + "/internal is private to " + to.folder + "; " + from + " may not include it"});
      return;
    }
    const bool allowed = std::any_of(rule->may_include.begin(), rule->may_include.end(),
                                     [&](std::string_view pattern) { return Matches(pattern, to.folder); });
    if (!allowed) {
      violations_.push_back({file, line, include,
                             from + " may include " + Join(rule->may_include) + "; not " +
                                 (to.folder == "src/platform" ? "src/platform/*.h" : to.folder)});
    }
  }

  fs::path root_;
  std::vector<Violation> violations_;
};

bool IsSource(const fs::path& path) {
  const std::string extension = path.extension().string();
  return extension == ".h" || extension == ".hpp" || extension == ".cpp" || extension == ".cc";
}

}  // namespace

std::string Describe(const Violation& violation) {
  return violation.file + ":" + std::to_string(violation.line) + ": #include \"" + violation.include +
         "\": " + violation.reason;
}

std::vector<Violation> CheckTree(const fs::path& root) {
  std::vector<std::string> files;
  for (const std::string_view folder : kSourceFolders) {
    std::error_code error;
    if (!fs::is_directory(root / folder, error)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
      if (entry.is_regular_file() && IsSource(entry.path())) {
        files.push_back(fs::relative(entry.path(), root).generic_string());
      }
    }
  }
  std::sort(files.begin(), files.end());  // the same report in the same order on every machine
  Checker checker(root);
  for (const std::string& file : files) checker.CheckFile(file);
  return checker.Take();
}

}  // namespace layering
