// libFuzzer target: any bytes through the decoder. It must never crash, hang or read out of bounds, and
// whatever it accepts must encode and decode back to the same message.
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rooms::protocol;
  const std::span<const std::uint8_t> frame(data, size);

  // Tight limits as the server uses them, then loose ones, so both the limit paths and deep parsing run.
  Limits tight;
  tight.max_message_bytes = 8 * 1024;
  tight.max_string_bytes = 64;
  tight.max_array_length = 16;
  tight.max_map_size = 16;
  tight.max_depth = 6;
  tight.max_args = 8;
  (void)Decode(frame, tight);

  Result<Message> decoded = Decode(frame, Limits{});
  if (!decoded) return 0;
  const std::vector<std::uint8_t> encoded = Encode(decoded.value());
  // Floats always re-encode as 64-bit, so the copy may be larger than the input.
  Limits roomy;
  roomy.max_message_bytes = 4 * size + 64;
  const Result<Message> again = Decode(encoded, roomy);
  if (!again || !(again.value() == decoded.value())) __builtin_trap();
  return 0;
}
