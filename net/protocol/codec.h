// Encoding and decoding of protocol messages.
//
// Decode is the one door through which outside bytes become messages. It never throws and never trusts a
// declared length: sizes, string lengths, array lengths, map sizes and nesting are checked against Limits
// before and while msgpack unpacks, then every field is checked for presence, type and range. Anything
// malformed, oversized, of another protocol version or of an unknown type comes back as a DecodeFailure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "protocol/message.h"

namespace rooms::protocol {

struct Limits {
  std::size_t max_message_bytes = std::size_t{64} * 1024;
  std::size_t max_string_bytes = 1024;
  std::size_t max_array_length = 1024;
  std::size_t max_map_size = 256;
  std::size_t max_depth = 8;  // the deepest message (RoomEntered) nests five levels
  std::size_t max_args = 32;  // remote-call arguments and creation data
  // Poses in one stream batch. A server that relays a batch passes on at most what it accepted, so its
  // own value must not exceed its clients' (they decode its events with theirs).
  std::size_t max_stream_poses = 128;
};

enum class DecodeError : std::uint8_t {
  kEmpty,
  kTooLarge,       // over max_message_bytes, checked before unpacking
  kMalformed,      // not msgpack, or truncated
  kLimitExceeded,  // a string, array, map or nesting over the limits
  kTrailingBytes,  // more than one object in the frame
  kNotAMap,
  kWrongVersion,
  kUnknownType,
  kMissingField,
  kUnexpectedField,  // unknown or repeated key
  kWrongType,
  kOutOfRange,   // an integer outside its field's range, a non-finite float, an unknown enum value
  kInvalidText,  // a string that is not UTF-8
};

struct DecodeFailure {
  DecodeError code = DecodeError::kMalformed;
  std::string_view field;  // the key being read when it failed (static storage), empty at the top level
  friend bool operator==(const DecodeFailure&, const DecodeFailure&) = default;
};

std::string_view Name(DecodeError code);

// A value or the reason there is none. Mirrors the shape of std::expected, which C++20 lacks.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}       // NOLINT: implicit by design
  Result(DecodeFailure failure) : state_(std::in_place_index<1>, failure) {}  // NOLINT

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  // Calling these on the other alternative is a programming error (std::bad_variant_access).
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const DecodeFailure& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, DecodeFailure> state_;
};

std::vector<std::uint8_t> Encode(const Message& message);
// Appends to `out` without clearing it first, so a transport can reuse one buffer.
void EncodeTo(const Message& message, std::vector<std::uint8_t>& out);

Result<Message> Decode(std::span<const std::uint8_t> frame, const Limits& limits = Limits{});

// The most poses one StreamBatch can carry and still pass Decode with `limits`, whatever their values:
// the entry cap, or what fits the frame size with every pose at its longest encoding. At least 1 unless
// the limits leave no room for even one pose.
std::size_t MaxStreamPoses(const Limits& limits);

}  // namespace rooms::protocol
