/*
 * Reads typed values out of a property map and merges changes into one. The readers look the key
 * up by string_view without building a string, and never add a missing key.
 */
#include "platform/multiplayer/properties.h"

namespace engine::net {

std::int64_t GetInt(const Properties& properties, std::string_view key, std::int64_t fallback) {
  const auto it = properties.find(key);
  if (it == properties.end()) return fallback;
  // get_if gives null for another kind, and nothing is converted: a double 3.0 read here yields
  // the fallback.
  const auto* value = std::get_if<std::int64_t>(&it->second);
  return value ? *value : fallback;
}

std::string GetText(const Properties& properties, std::string_view key, std::string_view fallback) {
  const auto it = properties.find(key);
  if (it == properties.end()) return std::string(fallback);
  const auto* value = std::get_if<std::string>(&it->second);
  return value ? *value : std::string(fallback);
}

bool GetBool(const Properties& properties, std::string_view key, bool fallback) {
  const auto it = properties.find(key);
  if (it == properties.end()) return fallback;
  const auto* value = std::get_if<bool>(&it->second);
  return value ? *value : fallback;
}

void ApplyChange(Properties& target, const Properties& change) {
  // With target {a: 1, b: 2}, the change {a: nil, c: 3} leaves {b: 2, c: 3}. Erasing an absent key
  // does nothing.
  for (const auto& [key, value] : change) {
    if (std::holds_alternative<std::monostate>(value)) {
      target.erase(key);
    } else {
      target.insert_or_assign(key, value);
    }
  }
}

}  // namespace engine::net
