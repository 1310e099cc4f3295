/*
 * Turns messages into msgpack maps and back again. To encode, EncodeTo visits the message variant
 * and Writer puts the version and type first, then the record's own fields. To decode, Decode
 * checks the size, unpacks the frame into msgpack objects that point into it, reads version and
 * type, and lets DecodeBody pick the matching variant alternative for Reader to fill. Both
 * directions run the same Fields listing over a record, so a field's key is shared by writer and
 * reader. Decoding stops at the first failure and returns its code, with the field's key where one
 * is known.
 */
#include "protocol/codec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <msgpack.hpp>
#include <optional>
#include <string>
#include <type_traits>

#include "protocol/internal/fields.h"

namespace rooms::protocol {
namespace {

using internal::Fields;
using internal::Record;

// Vectors and rotations travel as msgpack extensions: compact, and never confused with an int array.
constexpr std::int8_t kExtVec3 = 1;
constexpr std::int8_t kExtQuat = 2;
// Three and four 32-bit floats, without the extension's type byte.
constexpr std::size_t kVec3Bytes = 12;
constexpr std::size_t kQuatBytes = 16;
// msgpack counts the extension's type byte in its size.
constexpr std::size_t kMaxExtSize = kQuatBytes + 1;

// Writes the lowest byte first whatever the host's byte order: 1.0f has the bits 0x3f800000 and
// becomes 00 00 80 3f.
void PutFloat(char* out, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((bits >> (8 * i)) & 0xffu);
}

// The reverse of PutFloat. Each byte passes through unsigned char first; where char is signed,
// 0x80 would otherwise widen to 0xffffff80 and overwrite the higher bytes with ones.
float GetFloat(const char* in) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i)
    bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  return std::bit_cast<float>(bits);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. Texts reach other players'
// screens, so a broken sequence is refused here rather than at every renderer.
bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    // The leads 0xc0 and 0xc1 could start nothing but overlong forms of ASCII. Refusing them here
    // is why two-byte sequences need no range check further down.
    if ((lead & 0xe0) == 0xc0 && lead >= 0xc2) {
      length = 2;
      code = lead & 0x1fu;
    } else if ((lead & 0xf0) == 0xe0) {
      length = 3;
      code = lead & 0x0fu;
    } else if ((lead & 0xf8) == 0xf0 && lead <= 0xf4) {
      length = 4;
      code = lead & 0x07u;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (n - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      // Each continuation byte adds six bits: for e2 82 ac the code goes from 0x2 to 0x82 to
      // 0x20ac, the euro sign.
      code = (code << 6) | (next & 0x3fu);
    }
    // A code below 0x800 would have fitted in two bytes, so it is overlong here: e0 80 80 decodes
    // to 0 and is refused.
    if (length == 3 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))) return false;
    // The lead byte alone does not settle the upper end: f4 90 80 80 passes the lead test but
    // decodes to 0x110000.
    if (length == 4 && (code < 0x10000 || code > 0x10ffff)) return false;
    i += length;
  }
  return true;
}

// Compares the type with kType of each alternative in Message, so a message added to the variant
// is known here without another list to update.
bool IsKnown(MessageType type) {
  bool known = false;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((known = known || std::variant_alternative_t<I, Message>::kType == type), ...);
  }
  (std::make_index_sequence<std::variant_size_v<Message>>{});
  return known;
}

// Reader passes in values read as an unsigned byte, so an upper bound is enough here. These range
// checks name the end enumerators: one added beyond an end is refused on decode until the bound
// moves with it.
bool IsKnown(Target value) {
  return value <= Target::kActor;
}
bool IsKnown(JoinOperation value) {
  return value <= JoinOperation::kRejoin;
}
bool IsKnown(JoinError value) {
  return value >= JoinError::kNoRandomRoom && value <= JoinError::kUnavailable;
}
bool IsKnown(ErrorCode value) {
  return value >= ErrorCode::kNotConnected && value <= ErrorCode::kLimitReached;
}
// Two ranges are accepted, and a value between kMadeWay and kTimeout is refused.
bool IsKnown(DisconnectCause value) {
  return value <= DisconnectCause::kMadeWay ||
         (value >= DisconnectCause::kTimeout && value <= DisconnectCause::kClosedByClient);
}

// ---------------------------------------------------------------------------------------------------
// Encoding

struct VectorSink {
  // The stream interface msgpack's packer writes to. It appends to the caller's vector, which must
  // outlive the Writer.
  std::vector<std::uint8_t>& out;
  void write(const char* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
  }
};

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : sink_{out}, packer_(sink_) {}

  void BeginMap(std::uint32_t size) { packer_.pack_map(size); }
  void Key(std::string_view key) { Put(key); }

  void Put(bool value) { value ? packer_.pack_true() : packer_.pack_false(); }
  void Put(std::int32_t value) { packer_.pack_int32(value); }
  // The packer picks the shortest form that holds the number, so 5 takes one byte whether it came
  // from a 32-bit or a 64-bit field. The width is not on the wire; the reader checks the range
  // against the field it fills.
  void Put(std::int64_t value) { packer_.pack_int64(value); }
  void Put(std::uint32_t value) { packer_.pack_uint32(value); }
  // Written by hand: msgpack's packer turns a double with an integral value into an integer, which
  // would change a value's kind on the way (1.0 would arrive as 1).
  void Put(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    char bytes[9];
    // 0xcb marks a 64-bit float, and msgpack wants its eight bytes highest first: 1.0 becomes cb
    // 3f f0 and six zero bytes.
    bytes[0] = static_cast<char>(0xcb);
    for (int i = 0; i < 8; ++i) bytes[1 + i] = static_cast<char>((bits >> (56 - 8 * i)) & 0xffu);
    sink_.write(bytes, sizeof bytes);
  }
  void Put(std::string_view text) {
    packer_.pack_str(static_cast<std::uint32_t>(text.size()));
    packer_.pack_str_body(text.data(), static_cast<std::uint32_t>(text.size()));
  }
  // An exact match for std::string; without it a string could convert equally well to string_view
  // or to Value, and the call would be ambiguous.
  void Put(const std::string& text) { Put(std::string_view(text)); }
  void Put(const Vec3& v) {
    char bytes[kVec3Bytes];
    PutFloat(bytes, v.x);
    PutFloat(bytes + 4, v.y);
    PutFloat(bytes + 8, v.z);
    packer_.pack_ext(kVec3Bytes, kExtVec3);
    packer_.pack_ext_body(bytes, kVec3Bytes);
  }
  void Put(const Quat& q) {
    char bytes[kQuatBytes];
    PutFloat(bytes, q.x);
    PutFloat(bytes + 4, q.y);
    PutFloat(bytes + 8, q.z);
    PutFloat(bytes + 12, q.w);
    packer_.pack_ext(kQuatBytes, kExtQuat);
    packer_.pack_ext_body(bytes, kQuatBytes);
  }
  template <class E>
  requires std::is_enum_v<E>
  void Put(E value) { packer_.pack_uint8(static_cast<std::uint8_t>(value)); }
  // No tag for the kind is written: the msgpack type, or the extension type for Vec3 and Quat, is
  // what Reader's Get for Value goes by. Two kinds sharing a wire form could not be told apart.
  void Put(const Value& value) {
    std::visit(
        [this](const auto& v) {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) {
            packer_.pack_nil();
          } else {
            Put(v);
          }
        },
        value);
  }
  template <class T>
  void Put(const std::vector<T>& items) {
    packer_.pack_array(static_cast<std::uint32_t>(items.size()));
    for (const auto& item : items) Put(item);
  }
  void Put(const PropertyMap& map) {
    packer_.pack_map(static_cast<std::uint32_t>(map.size()));
    for (const auto& [key, value] : map) {
      Put(key);
      Put(value);
    }
  }
  template <Record R>
  void Put(const R& record) {
    PutRecord(record, nullptr);
  }

  // A record's map, optionally led by the envelope's entries.
  template <class R, class Header = std::nullptr_t>
  void PutRecord(const R& record, Header header, std::uint32_t header_entries = 0) {
    // A msgpack map states its entry count before its entries, so the fields are visited twice,
    // first to count and then to write. With three fields, one of them an empty optional, and two
    // header entries, the map is announced as four.
    Counter counter;
    Fields(counter, record);
    BeginMap(counter.entries + header_entries);
    if constexpr (!std::is_same_v<Header, std::nullptr_t>) header(*this);
    FieldWriter writer{*this};
    Fields(writer, record);
  }

 private:
  struct Counter {
    std::uint32_t entries = 0;
    template <class T>
    void operator()(const char*, const T&) {
      ++entries;
    }
    // Must skip just what FieldWriter skips. If the two disagreed, the announced map size would be
    // wrong and the bytes after it would be misread.
    template <class T>
    void operator()(const char*, const std::optional<T>& field) {
      if (field) ++entries;
    }
  };
  struct FieldWriter {
    Writer& writer;
    template <class T>
    void operator()(const char* key, const T& field) {
      writer.Key(key);
      writer.Put(field);
    }
    template <class T>
    void operator()(const char* key, const std::optional<T>& field) {
      // An empty optional leaves out its key as well as its value; on the other side FieldReader
      // takes the missing key as empty.
      if (!field) return;
      writer.Key(key);
      writer.Put(*field);
    }
  };

  // Declared before packer_ because members are built in this order and the packer keeps a
  // reference to the sink. For the same reason a copied Writer would still write through the first
  // one's sink.
  VectorSink sink_;
  msgpack::packer<VectorSink> packer_;
};

// ---------------------------------------------------------------------------------------------------
// Decoding

std::string_view View(const msgpack::object_str& str) {
  return {str.ptr, str.size};
}

// Fills records from unpacked msgpack objects. Each Get returns false after recording the cause
// with Fail, and callers pass that false straight up, so failure() holds the first problem met. A
// target may be half filled by then; DecodeBody drops the whole message in that case.
class Reader {
 public:
  explicit Reader(const Limits& limits) : limits_(limits) {}

  const DecodeFailure& failure() const { return failure_; }
  bool Fail(DecodeError code) {
    failure_ = DecodeFailure{code, field_};
    return false;
  }
  // Keeps a view and not a copy, so the key's text must stay alive while a failure may still name
  // it. Nested records set it too, so a failure names the key visited last.
  void SetField(std::string_view field) { field_ = field; }

  bool Get(const msgpack::object& o, bool& out) {
    if (o.type != msgpack::type::BOOLEAN) return Fail(DecodeError::kWrongType);
    out = o.via.boolean;
    return true;
  }
  bool Get(const msgpack::object& o, std::int32_t& out) { return GetInt(o, out); }
  bool Get(const msgpack::object& o, std::int64_t& out) { return GetInt(o, out); }
  bool Get(const msgpack::object& o, std::uint32_t& out) { return GetInt(o, out); }
  bool Get(const msgpack::object& o, double& out) {
    // An integer is refused for a double field, in step with Writer, which sends doubles as floats
    // even when they are whole. msgpack holds both float widths in f64.
    if (o.type != msgpack::type::FLOAT32 && o.type != msgpack::type::FLOAT64)
      return Fail(DecodeError::kWrongType);
    // NaN and the infinities stop here; a NaN would also make a decoded message unequal to itself.
    if (!std::isfinite(o.via.f64)) return Fail(DecodeError::kOutOfRange);
    out = o.via.f64;
    return true;
  }
  bool Get(const msgpack::object& o, std::string& out) {
    if (o.type != msgpack::type::STR) return Fail(DecodeError::kWrongType);
    const std::string_view text = View(o.via.str);
    if (!IsUtf8(text)) return Fail(DecodeError::kInvalidText);
    out.assign(text);
    return true;
  }
  bool Get(const msgpack::object& o, Vec3& out) {
    const char* bytes = Ext(o, kExtVec3, kVec3Bytes);
    if (bytes == nullptr) return false;
    out = Vec3{GetFloat(bytes), GetFloat(bytes + 4), GetFloat(bytes + 8)};
    if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z)) {
      return Fail(DecodeError::kOutOfRange);
    }
    return true;
  }
  bool Get(const msgpack::object& o, Quat& out) {
    const char* bytes = Ext(o, kExtQuat, kQuatBytes);
    if (bytes == nullptr) return false;
    out = Quat{GetFloat(bytes), GetFloat(bytes + 4), GetFloat(bytes + 8), GetFloat(bytes + 12)};
    if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z) || !std::isfinite(out.w)) {
      return Fail(DecodeError::kOutOfRange);
    }
    return true;
  }
  template <class E>
  requires std::is_enum_v<E>
  bool Get(const msgpack::object& o, E& out) {
    // Reading through a byte makes GetInt refuse 256 instead of letting it wrap to 0. IsKnown then
    // refuses bytes that name no enumerator, before `out` is touched.
    std::uint8_t raw = 0;
    if (!GetInt(o, raw)) return false;
    if (!IsKnown(static_cast<E>(raw))) return Fail(DecodeError::kOutOfRange);
    out = static_cast<E>(raw);
    return true;
  }
  bool Get(const msgpack::object& o, Value& out) {
    switch (o.type) {
      case msgpack::type::NIL:
        out = std::monostate{};
        return true;
      case msgpack::type::BOOLEAN:
        out = o.via.boolean;
        return true;
      case msgpack::type::POSITIVE_INTEGER:
      case msgpack::type::NEGATIVE_INTEGER:
        // Integers of either sign become int64, so an unsigned number above the int64 maximum
        // fails as out of range.
        return GetAs<std::int64_t>(o, out);
      case msgpack::type::FLOAT32:
      case msgpack::type::FLOAT64:
        return GetAs<double>(o, out);
      case msgpack::type::STR:
        return GetAs<std::string>(o, out);
      case msgpack::type::EXT:
        if (o.via.ext.type() == kExtVec3) return GetAs<Vec3>(o, out);
        // Every other extension type lands here too, and Ext refuses it with kWrongType unless it
        // is kExtQuat.
        return GetAs<Quat>(o, out);
      case msgpack::type::ARRAY:
        // An array inside a Value can be nothing but a list of integers; a nested array or a
        // string among its items fails in the item's Get.
        return GetAs<IntArray>(o, out);
      default:
        // Maps and binary data end here, so a property cannot hold another property map.
        return Fail(DecodeError::kWrongType);
    }
  }
  template <class T>
  bool Get(const msgpack::object& o, std::vector<T>& out) {
    if (o.type != msgpack::type::ARRAY) return Fail(DecodeError::kWrongType);
    const std::uint32_t size = o.via.array.size;
    // Arguments and creation data are a value list; they have their own, tighter, cap.
    if constexpr (std::is_same_v<T, Value>) {
      if (size > limits_.max_args) return Fail(DecodeError::kLimitExceeded);
    }
    // So are the poses of a stream batch: each one costs the service an ownership check per recipient.
    if constexpr (std::is_same_v<T, StreamPose>) {
      if (size > limits_.max_stream_poses) return Fail(DecodeError::kLimitExceeded);
    }
    out.clear();
    // The size counts items msgpack has already unpacked from the frame, not merely a length the
    // sender claims, so the reservation is bounded by the frame and the array limit.
    out.reserve(size);
    for (std::uint32_t i = 0; i < size; ++i) {
      if (!Get(o.via.array.ptr[i], out.emplace_back())) return false;
    }
    return true;
  }
  bool Get(const msgpack::object& o, PropertyMap& out) {
    if (o.type != msgpack::type::MAP) return Fail(DecodeError::kWrongType);
    out.clear();
    for (std::uint32_t i = 0; i < o.via.map.size; ++i) {
      const msgpack::object_kv& entry = o.via.map.ptr[i];
      std::string key;
      if (!Get(entry.key, key)) return false;
      Value value;
      if (!Get(entry.val, value)) return false;
      // emplace does not replace an existing entry, so a repeated key is detected and refused
      // instead of one of its values being dropped silently.
      if (!out.emplace(std::move(key), std::move(value)).second) return Fail(DecodeError::kUnexpectedField);
    }
    return true;
  }
  template <Record R>
  bool Get(const msgpack::object& o, R& out) {
    return GetRecord(o, out, 0);
  }

  // `consumed` counts envelope keys the caller has already read from the same map.
  template <class R>
  bool GetRecord(const msgpack::object& o, R& out, std::uint32_t consumed) {
    if (o.type != msgpack::type::MAP) return Fail(DecodeError::kWrongType);
    // The match count starts at `consumed`, so the envelope's entries are not taken for unknown
    // ones. A map holding "v", "t", two known fields and a stray key has five entries but four
    // matches, and is refused.
    FieldReader reader{*this, o.via.map.ptr, o.via.map.size, consumed};
    Fields(reader, out);
    if (!reader.ok) return false;
    // Unknown keys, and a known key given twice, leave entries unmatched.
    if (reader.matched != o.via.map.size) {
      // The stray entry belongs to no field of the record, so the last key visited must not be
      // blamed for it.
      field_ = {};
      return Fail(DecodeError::kUnexpectedField);
    }
    return true;
  }

 private:
  struct FieldReader {
    Reader& reader;
    const msgpack::object_kv* entries = nullptr;
    std::uint32_t size = 0;
    std::uint32_t matched = 0;
    bool ok = true;

    // Searches the whole map for each field, so the order of keys on the wire does not matter. A
    // key that is not a string matches nothing and later shows up as an unmatched entry.
    const msgpack::object* Find(std::string_view key) const {
      for (std::uint32_t i = 0; i < size; ++i) {
        if (entries[i].key.type == msgpack::type::STR && View(entries[i].key.via.str) == key)
          return &entries[i].val;
      }
      return nullptr;
    }
    template <class T>
    void operator()(const char* key, T& field) {
      // Fields still calls this for the fields after a failure; returning at once keeps the first
      // failure from being overwritten.
      if (!ok) return;
      reader.SetField(key);
      const msgpack::object* value = Find(key);
      if (value == nullptr) {
        ok = reader.Fail(DecodeError::kMissingField);
        return;
      }
      ++matched;
      ok = reader.Get(*value, field);
    }
    template <class T>
    void operator()(const char* key, std::optional<T>& field) {
      if (!ok) return;
      reader.SetField(key);
      const msgpack::object* value = Find(key);
      if (value == nullptr) {
        field.reset();
        return;
      }
      ++matched;
      // A key that is present with nil is not the same as a missing key: the nil goes to Get,
      // which refuses it for an integer or a string.
      ok = reader.Get(*value, field.emplace());
    }
  };

  template <class T>
  bool GetInt(const msgpack::object& o, T& out) {
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
      // Compared as unsigned 64-bit before narrowing, so 300 for a one-byte target fails instead
      // of becoming 44.
      if (o.via.u64 > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return Fail(DecodeError::kOutOfRange);
      }
      out = static_cast<T>(o.via.u64);
      return true;
    }
    if (o.type == msgpack::type::NEGATIVE_INTEGER) {
      if constexpr (std::is_signed_v<T>) {
        if (o.via.i64 < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
          return Fail(DecodeError::kOutOfRange);
        }
        out = static_cast<T>(o.via.i64);
        return true;
      } else {
        return Fail(DecodeError::kOutOfRange);
      }
    }
    return Fail(DecodeError::kWrongType);
  }

  template <class T>
  bool GetAs(const msgpack::object& o, Value& out) {
    // Read into a local of the exact kind first, so `out` keeps its old value on failure and takes
    // on kind T on success.
    T value{};
    if (!Get(o, value)) return false;
    out = std::move(value);
    return true;
  }

  // Returns the payload behind the type byte, or null once the failure is recorded. The size
  // compared here leaves out the type byte, unlike kMaxExtSize. The pointer leads into the
  // caller's frame.
  const char* Ext(const msgpack::object& o, std::int8_t type, std::size_t size) {
    if (o.type != msgpack::type::EXT || o.via.ext.type() != type) {
      Fail(DecodeError::kWrongType);
      return nullptr;
    }
    if (o.via.ext.size != size) {
      Fail(DecodeError::kMalformed);
      return nullptr;
    }
    return o.via.ext.data();
  }

  const Limits& limits_;
  DecodeFailure failure_;
  std::string_view field_;
};

// Strings and extensions are read straight out of the caller's frame instead of being copied into
// msgpack's zone: the frame outlives the decode, and every byte is copied once, into the message.
// msgpack checks the size limits before it asks this function.
bool ReferenceInPlace(msgpack::type::object_type, std::size_t, void*) {
  return true;
}

// Expects a map; Decode checks the root's type before calling. The first of several equal keys is
// returned, and GetRecord's count then exposes the others.
const msgpack::object* FindKey(const msgpack::object& map, std::string_view key) {
  for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
    const msgpack::object_kv& entry = map.via.map.ptr[i];
    if (entry.key.type == msgpack::type::STR && View(entry.key.via.str) == key) return &entry.val;
  }
  return nullptr;
}

// Walks the variant's alternatives by recursion at compile time until one has the wanted kType.
// Decode has already asked IsKnown, which goes through the same alternatives, so the kUnknownType
// end is a fallback.
template <std::size_t I = 0>
Result<Message> DecodeBody(MessageType type, Reader& reader, const msgpack::object& root) {
  if constexpr (I == std::variant_size_v<Message>) {
    reader.SetField(internal::kTypeKey);
    reader.Fail(DecodeError::kUnknownType);
    return reader.failure();
  } else {
    using M = std::variant_alternative_t<I, Message>;
    if (M::kType != type) return DecodeBody<I + 1>(type, reader, root);
    M message;
    // The envelope's "v" and "t" are already read.
    if (!reader.GetRecord(root, message, 2)) return reader.failure();
    return Message{std::move(message)};
  }
}

}  // namespace

std::string_view Name(DecodeError code) {
  switch (code) {
    case DecodeError::kEmpty:
      return "Empty";
    case DecodeError::kTooLarge:
      return "TooLarge";
    case DecodeError::kMalformed:
      return "Malformed";
    case DecodeError::kLimitExceeded:
      return "LimitExceeded";
    case DecodeError::kTrailingBytes:
      return "TrailingBytes";
    case DecodeError::kNotAMap:
      return "NotAMap";
    case DecodeError::kWrongVersion:
      return "WrongVersion";
    case DecodeError::kUnknownType:
      return "UnknownType";
    case DecodeError::kMissingField:
      return "MissingField";
    case DecodeError::kUnexpectedField:
      return "UnexpectedField";
    case DecodeError::kWrongType:
      return "WrongType";
    case DecodeError::kOutOfRange:
      return "OutOfRange";
    case DecodeError::kInvalidText:
      return "InvalidText";
  }
  return "Unknown";
}

// Appends to `out` without clearing it, so a caller that reuses a buffer clears it between
// messages.
void EncodeTo(const Message& message, std::vector<std::uint8_t>& out) {
  Writer writer(out);
  std::visit(
      [&writer](const auto& body) {
        const auto header = [&body](Writer& w) {
          w.Key(internal::kVersionKey);
          w.Put(kProtocolVersion);
          w.Key(internal::kTypeKey);
          w.Put(body.kType);
        };
        // The 2 must equal the number of entries the header lambda writes, and DecodeBody passes
        // the same number as already consumed. Adding an envelope entry means changing all three.
        writer.PutRecord(body, header, 2);
      },
      message);
}

std::vector<std::uint8_t> Encode(const Message& message) {
  std::vector<std::uint8_t> out;
  out.reserve(64);
  EncodeTo(message, out);
  return out;
}

// Finds by measuring how many poses fit in one batch under the limits: it encodes the longest
// possible pose and an empty batch with the real Writer, so a change of format carries through to
// the result.
std::size_t MaxStreamPoses(const Limits& limits) {
  // Integers take the most bytes at the ends of their ranges; vectors and rotations are fixed length.
  const StreamPose longest{std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::uint32_t>::max(), Vec3{}, Quat{}};
  std::vector<std::uint8_t> bytes;
  Writer(bytes).Put(longest);
  const std::size_t pose_bytes = bytes.size();
  bytes.clear();
  EncodeTo(StreamBatch{}, bytes);
  // An empty batch holds a one-byte array header; a full one may need the five-byte form.
  const std::size_t envelope = bytes.size() - 1 + 5;
  // Checked before the subtraction, which is unsigned and would wrap to a huge count. As an
  // example, an envelope of 40 bytes and poses of 60 under a limit of 1000 give (1000 - 40) / 60 =
  // 16.
  if (limits.max_message_bytes < envelope + pose_bytes) return 0;
  const std::size_t fitting = (limits.max_message_bytes - envelope) / pose_bytes;
  // Decode enforces all three limits, the array length while unpacking and the pose count in
  // Reader, so the smallest one decides.
  return std::min({fitting, limits.max_stream_poses, limits.max_array_length});
}

Result<Message> Decode(std::span<const std::uint8_t> frame, const Limits& limits) {
  if (frame.empty()) return DecodeFailure{DecodeError::kEmpty, {}};
  if (frame.size() > limits.max_message_bytes) return DecodeFailure{DecodeError::kTooLarge, {}};

  // The limits are enforced while msgpack unpacks, before Reader sees anything. Binary data is
  // held to length zero, as no value is sent in that form.
  const msgpack::unpack_limit unpack_limit(limits.max_array_length, limits.max_map_size,
                                           limits.max_string_bytes,
                                           /*bin=*/0, kMaxExtSize, limits.max_depth);
  std::size_t offset = 0;
  msgpack::object_handle handle;
  // The handlers go from specific to general: size_overflow and bad_alloc both derive from
  // std::exception, so putting that one first would report every limit as kMalformed.
  try {
    handle = msgpack::unpack(reinterpret_cast<const char*>(frame.data()), frame.size(), offset,
                             &ReferenceInPlace, nullptr, unpack_limit);
  } catch (const msgpack::size_overflow&) {
    return DecodeFailure{DecodeError::kLimitExceeded, {}};
  } catch (const std::bad_alloc&) {
    return DecodeFailure{DecodeError::kLimitExceeded, {}};
  } catch (const std::exception&) {
    return DecodeFailure{DecodeError::kMalformed, {}};
  }
  // unpack stops after the first complete object and leaves its end in offset; anything behind it
  // makes the frame invalid.
  if (offset != frame.size()) return DecodeFailure{DecodeError::kTrailingBytes, {}};

  const msgpack::object& root = handle.get();
  if (root.type != msgpack::type::MAP) return DecodeFailure{DecodeError::kNotAMap, {}};

  const msgpack::object* version = FindKey(root, internal::kVersionKey);
  if (version == nullptr) return DecodeFailure{DecodeError::kMissingField, internal::kVersionKey};
  // The version is judged before the type, so a frame from another protocol version is reported as
  // such even when its type is unknown here.
  if (version->type != msgpack::type::POSITIVE_INTEGER || version->via.u64 != kProtocolVersion) {
    return DecodeFailure{DecodeError::kWrongVersion, internal::kVersionKey};
  }
  const msgpack::object* type = FindKey(root, internal::kTypeKey);
  if (type == nullptr) return DecodeFailure{DecodeError::kMissingField, internal::kTypeKey};
  // Types are written as one unsigned byte, so a larger number is refused before the cast could
  // narrow it to a valid type.
  if (type->type != msgpack::type::POSITIVE_INTEGER || type->via.u64 > 0xff ||
      !IsKnown(static_cast<MessageType>(type->via.u64))) {
    return DecodeFailure{DecodeError::kUnknownType, internal::kTypeKey};
  }

  // The reader refers to `limits`, and root to memory owned by `handle` and to the frame; all of
  // them live until DecodeBody has copied the values into the message.
  Reader reader(limits);
  return DecodeBody(static_cast<MessageType>(type->via.u64), reader, root);
}

}  // namespace rooms::protocol
