/*
 * Checks that Encode and Decode agree on typed messages, and that Decode refuses bad frames with
 * the expected error code. Typed messages go out to bytes and back, while bad frames are packed by
 * hand with MessagePack. A hand-built frame usually starts as a field list that is known to
 * decode, has one thing changed by the small helpers, and becomes bytes as the last step. Field
 * values are kept as functions that write to a packer, so a list can carry a value of the wrong
 * kind or the same key twice. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <msgpack.hpp>
#include <set>
#include <string>
#include <vector>

#include "protocol/codec.h"

namespace rooms::protocol {
namespace {

// Covers null, bool, integer, float, text, vector, rotation and int array in one map, so a message
// that carries it exercises each of those encodings. The integer 1 << 40 does not fit 32 bits and
// 2147483647 is the largest int32, so narrowing either one would break the comparison after
// decoding.
PropertyMap SampleProperties() {
  return PropertyMap{{"nil", std::monostate{}},
                     {"flag", true},
                     {"count", std::int64_t{-42}},
                     {"big", std::int64_t{1} << 40},
                     {"ratio", 0.25},
                     {"whole", 2.0},  // stays a float, not an integer
                     {"pic", std::string("Empty:3")},
                     {"pos", Vec3{1.5f, -2.0f, 3.25f}},
                     {"rot", Quat{0.0f, 0.7071f, 0.0f, 0.7071f}},
                     {"ints", IntArray{1, -2, 2147483647}}};
}

// The text holds the two-byte UTF-8 character c3 a4, which must come through the decoder's text
// check unchanged. The empty IntArray at the end checks that a list without elements keeps its
// kind.
std::vector<Value> SampleArgs() {
  return {std::int64_t{7}, false,     std::string("n\xc3\xa4me"), Vec3{0.1f, 0.0f, -9.5f}, Quat{},
          1.0e-3,          IntArray{}};
}

// Nests an argument list inside an object, and is itself placed inside RoomEntered and
// Instantiated, so the nested form is checked in both messages.
NetworkObject SampleObject() {
  return NetworkObject{1, "SoccerBall", Vec3{0.0f, 0.25f, 0.0f}, Quat{}, {1001, 1002}, SampleArgs()};
}

// One message of every type, each field away from its default so a dropped field shows.
std::vector<Message> EveryMessage() {
  // These three values are reused by several messages below. Their flags and numbers differ from
  // one another where possible, so two swapped fields of the same type are more likely to show up
  // as an inequality.
  RoomOptions options{2, false, true, 120000, 30000, SampleProperties()};
  RoomInfo room{"4821", 2, false, true, 120000, 30000, SampleProperties()};
  ActorInfo actor{2, "Pat", SampleProperties(), true};
  return {
      Connect{"brevanta", "1.5"},
      SetNickName{"Pat"},
      SetPlayerProperties{SampleProperties()},
      CreateRoom{std::string("4821"), options},
      CreateRoom{std::nullopt, RoomOptions{}},
      JoinRoom{"4821"},
      JoinOrCreateRoom{"4821", options},
      JoinRandomRoom{2},
      LeaveRoom{true},
      RejoinRoom{"4821", 2, "0123abcd"},
      SetRoomProperties{SampleProperties(), PropertyMap{{"turn", std::int64_t{3}}}, {"start"}, false, false},
      SetRoomProperties{{}, std::nullopt, {}, std::nullopt, std::nullopt},
      RemoteCall{1, "MoveStriker", Target::kActor, 2, SampleArgs()},
      Instantiate{"Trajectory Dots", Vec3{1, 2, 3}, Quat{0, 0, 1, 0}, {1001, 1002, 1003}, SampleArgs()},
      Instantiate{"SoccerBall", Vec3{}, Quat{}, {1004}, std::nullopt},
      DestroyObject{1001},
      TransferOwnership{1002, 2},
      StreamTransform{1002, 4000000000u, Vec3{1, 0, -1}, Quat{0.5f, 0.5f, 0.5f, 0.5f}},
      Ping{-5},
      StreamBatch{{StreamPose{1002, 4000000000u, Vec3{1, 0, -1}, Quat{0.5f, 0.5f, 0.5f, 0.5f}},
                   StreamPose{-7, 0, Vec3{0, 0.05f, 2}, Quat{}}}},
      StreamBatch{},
      Welcome{123456789},
      RoomEntered{10,
                  JoinOperation::kRejoin,
                  true,
                  room,
                  2,
                  1,
                  {actor, ActorInfo{1, "Lee", {}, false}},
                  {SampleObject()},
                  {ViewOwner{1002, 2}},
                  "token"},
      JoinFailed{11, JoinOperation::kJoinRandom, JoinError::kNoRandomRoom, ""},
      LeftRoom{12},
      PlayerEntered{13, actor, true},
      PlayerLeft{14, 2, true},
      MasterChanged{15, 2},
      PlayerPropertiesChanged{16, 2, std::string("Pat"), SampleProperties()},
      RoomPropertiesChanged{17, 1, SampleProperties(), true, std::nullopt},
      RelayedCall{18, 2, 1, "GoaledSoccer", SampleArgs()},
      Instantiated{19, SampleObject()},
      ObjectDestroyed{20, 1, 1001},
      OwnershipChanged{21, 1, 1002, 2},
      Pong{23, -5},
      ServerError{24, MessageType::kSetRoomProperties, ErrorCode::kPropertyMismatch, "turn"},
      DisconnectNotice{25, DisconnectCause::kMessageRateExceeded},
      StreamBatchUpdate{26, 2, {StreamPose{1002, 9, Vec3{1, 2, 3}, Quat{}}, StreamPose{1003, 9, {}, {}}}},
  };
}

// Adding a message type to the variant makes this test fail until EveryMessage has a sample of it.
// The samples must not hold a NaN, because NaN is unequal to itself and the comparison would fail
// even after a correct round trip.
TEST(ProtocolCodec, EveryMessageSurvivesARoundTrip) {
  // Holds variant indexes, not a count of samples. CreateRoom, for instance, appears twice in the
  // list but adds one entry, so the final size matches the variant size only when no alternative
  // is left out.
  std::set<std::size_t> covered;
  for (const Message& message : EveryMessage()) {
    covered.insert(message.index());
    const std::vector<std::uint8_t> frame = Encode(message);
    const Result<Message> decoded = Decode(frame);
    // Stops the test on failure, because the lines after it read decoded.value(), which exists
    // only when decoding succeeded.
    ASSERT_TRUE(decoded) << Name(TypeOf(message)) << ": " << Name(decoded.error().code) << " at '"
                         << decoded.error().field << "'";
    EXPECT_EQ(decoded.value(), message) << Name(TypeOf(message));
    // Deterministic: equal messages give equal bytes.
    EXPECT_EQ(Encode(decoded.value()), frame) << Name(TypeOf(message));
  }
  EXPECT_EQ(covered.size(), std::variant_size_v<Message>) << "a message type is missing from the sample";
}

// The byte 0xaa stands for data already in the buffer. It must still be in front after the call,
// and the frame must start right behind it, which is why decoding begins at offset 1.
TEST(ProtocolCodec, EncodeToAppendsSoATransportCanReuseItsBuffer) {
  std::vector<std::uint8_t> buffer{0xaa};
  EncodeTo(Ping{1}, buffer);
  ASSERT_GT(buffer.size(), 1u);
  EXPECT_EQ(buffer.front(), 0xaa);
  EXPECT_TRUE(Decode(std::span(buffer).subspan(1)));
}

TEST(ProtocolCodec, ChannelsAndDirections) {
  // Default-constructed messages are enough here, since the expected channel goes with the message
  // type and not with what its fields hold.
  EXPECT_EQ(ChannelFor(StreamTransform{}), Channel::kUnreliable);
  EXPECT_EQ(ChannelFor(StreamBatch{}), Channel::kUnreliable);
  EXPECT_EQ(ChannelFor(StreamBatchUpdate{}), Channel::kUnreliable);
  EXPECT_EQ(ChannelFor(RemoteCall{}), Channel::kReliable);
  EXPECT_EQ(ChannelFor(OwnershipChanged{}), Channel::kReliable);
  EXPECT_TRUE(IsClientOperation(MessageType::kPing));
  EXPECT_FALSE(IsClientOperation(MessageType::kRelayedCall));
  EXPECT_EQ(Name(DisconnectCause::kMessageRateExceeded), "MessageRateExceeded");
}

// ---------------------------------------------------------------------------------------------------
// Hand-built frames, so the decoder meets bytes no well-behaved encoder would write.

using Packer = msgpack::packer<msgpack::sbuffer>;
using FieldWriter = std::function<void(Packer&)>;
using RawFields = std::vector<std::pair<std::string, FieldWriter>>;

// Copies the bytes out, because the sbuffer owns its memory and is a local of the callers, so a
// view of it would dangle once they return.
std::vector<std::uint8_t> Bytes(const msgpack::sbuffer& buffer) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(buffer.data());
  return {data, data + buffer.size()};
}

// The map header takes its count from the list, and the entries follow in list order with no check
// on keys. A key listed twice is therefore written twice under a header that counts both, which
// keeps the frame well formed as MessagePack while breaking the protocol's rules.
std::vector<std::uint8_t> RawMap(const RawFields& fields) {
  msgpack::sbuffer buffer;
  Packer packer(buffer);
  packer.pack_map(static_cast<std::uint32_t>(fields.size()));
  for (const auto& [key, write] : fields) {
    packer.pack(key);
    write(packer);
  }
  return Bytes(buffer);
}

// MessagePack picks the shortest encoding for the value, so 1 takes one byte and 1 << 40 takes
// nine. The same helper can therefore write fields of any integer width.
FieldWriter Int(std::int64_t value) {
  return [value](Packer& p) { p.pack_int64(value); };
}
// Writes the bytes as a MessagePack string without looking at them, which lets the cases below put
// invalid UTF-8 into a text field.
FieldWriter Str(std::string value) {
  return [value](Packer& p) { p.pack(value); };
}
FieldWriter EmptyArray() {
  return [](Packer& p) { p.pack_array(0); };
}
// Builds an extension body of four bytes per float plus extra zero bytes. Two floats and one extra
// byte give 9 bytes, a size that no whole number of floats can have. The lambda captures copies,
// so the writer can run long after this call has returned.
FieldWriter Ext(std::int8_t type, std::vector<float> floats, std::size_t extra_bytes = 0) {
  return [=](Packer& p) {
    std::string body(floats.size() * 4 + extra_bytes, '\0');
    for (std::size_t i = 0; i < floats.size(); ++i) std::memcpy(body.data() + 4 * i, &floats[i], 4);
    p.pack_ext(body.size(), type);
    p.pack_ext_body(body.data(), static_cast<std::uint32_t>(body.size()));
  };
}

// A valid RemoteCall, as raw fields that a case can edit.
RawFields RemoteCallFields() {
  return {{"v", Int(kProtocolVersion)},
          {"t", Int(static_cast<int>(MessageType::kRemoteCall))},
          {"view", Int(1)},
          {"m", Str("MoveStriker")},
          {"to", Int(0)},
          {"actor", Int(0)},
          {"args", EmptyArray()}};
}

// Replaces the value if the key is present and appends the field otherwise, so the same call can
// spoil an existing field or add an unexpected one such as "sender". It takes the list by value
// and leaves the caller's list alone. The return inside the loop also keeps the moved-from writer
// from being used again.
RawFields With(RawFields fields, const std::string& key, FieldWriter write) {
  for (auto& [k, w] : fields) {
    if (k == key) {
      w = std::move(write);
      return fields;
    }
  }
  fields.emplace_back(key, std::move(write));
  return fields;
}

// Removes every entry with that key. An absent key changes nothing, so a misspelled one would
// leave the frame valid and make its case fail.
RawFields Without(RawFields fields, const std::string& key) {
  std::erase_if(fields, [&](const auto& field) { return field.first == key; });
  return fields;
}

// Each array holds only the next one, and the innermost holds the integer 0. A depth of 64 gives
// 64 bytes of 0x91 and one 0x00, so the frame is complete and tiny, and only its nesting can be
// the reason to refuse it.
std::vector<std::uint8_t> NestedArrays(int depth) {
  msgpack::sbuffer buffer;
  Packer packer(buffer);
  for (int i = 0; i < depth; ++i) packer.pack_array(1);
  packer.pack_int(0);
  return Bytes(buffer);
}

// One row of a rejection table. The name appears in the failure message, since the frame's bytes
// alone would not tell a reader which rule was being tested.
struct MalformedCase {
  const char* name;
  std::vector<std::uint8_t> frame;
  DecodeError expected;
};

TEST(ProtocolCodec, MalformedFramesAreRejectedWithTheirReason) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Most cases below are this frame with one change. Proving first that it decodes means a
  // rejection is due to that change and not to a mistake in the helpers.
  const std::vector<std::uint8_t> valid = RawMap(RemoteCallFields());
  ASSERT_TRUE(Decode(valid)) << "the baseline frame must be valid";

  // The frame ends with the key "args" (a4 and four letters) and an empty array (90). Dropping
  // three bytes removes the array and the letters "gs", so the input ends inside a string.
  std::vector<std::uint8_t> truncated(valid.begin(), valid.end() - 3);
  std::vector<std::uint8_t> trailing = valid;
  // 0xc0 is a complete MessagePack nil, so what follows the valid map is a second whole object and
  // not a damaged one. That separates kTrailingBytes from kMalformed.
  trailing.push_back(0xc0);

  // The expected code matters as much as the refusal. The frames that start with 0xdd and 0xdf are
  // five bytes long and claim 4294967295 entries; they must fail on the claimed count, not on the
  // missing data. The version cases sit one step either side of kProtocolVersion, so neither an
  // older nor a newer peer is accepted.
  const std::vector<MalformedCase> cases = {
      {"empty frame", {}, DecodeError::kEmpty},
      {"reserved byte 0xc1", {0xc1}, DecodeError::kMalformed},
      {"truncated", truncated, DecodeError::kMalformed},
      {"two objects in one frame", trailing, DecodeError::kTrailingBytes},
      {"an array at the top", {0x91, 0x01}, DecodeError::kNotAMap},
      {"a later protocol version", RawMap(With(RemoteCallFields(), "v", Int(kProtocolVersion + 1))),
       DecodeError::kWrongVersion},
      {"the version before", RawMap(With(RemoteCallFields(), "v", Int(kProtocolVersion - 1))),
       DecodeError::kWrongVersion},
      {"no version", RawMap(Without(RemoteCallFields(), "v")), DecodeError::kMissingField},
      {"no type", RawMap(Without(RemoteCallFields(), "t")), DecodeError::kMissingField},
      {"unknown type", RawMap(With(RemoteCallFields(), "t", Int(200))), DecodeError::kUnknownType},
      {"unused type code", RawMap(With(RemoteCallFields(), "t", Int(40))), DecodeError::kUnknownType},
      {"missing field", RawMap(Without(RemoteCallFields(), "m")), DecodeError::kMissingField},
      {"a sender the client made up", RawMap(With(RemoteCallFields(), "sender", Int(2))),
       DecodeError::kUnexpectedField},
      {"a key given twice", RawMap([] {
         auto f = RemoteCallFields();
         // Appended directly because With would overwrite the existing "view". The two values
         // differ, so accepting the frame would mean silently picking one of them.
         f.emplace_back("view", Int(2));
         return f;
       }()),
       DecodeError::kUnexpectedField},
      {"text where an integer belongs", RawMap(With(RemoteCallFields(), "view", Str("1"))),
       DecodeError::kWrongType},
      {"view id beyond 32 bits", RawMap(With(RemoteCallFields(), "view", Int(std::int64_t{1} << 40))),
       DecodeError::kOutOfRange},
      {"unknown target", RawMap(With(RemoteCallFields(), "to", Int(7))), DecodeError::kOutOfRange},
      {"negative enum", RawMap(With(RemoteCallFields(), "to", Int(-1))), DecodeError::kOutOfRange},
      {"not UTF-8", RawMap(With(RemoteCallFields(), "m", Str("\xff\xfe"))), DecodeError::kInvalidText},
      {"overlong UTF-8", RawMap(With(RemoteCallFields(), "m", Str("\xc0\xaf"))), DecodeError::kInvalidText},
      {"UTF-16 surrogate", RawMap(With(RemoteCallFields(), "m", Str("\xed\xa0\x80"))),
       DecodeError::kInvalidText},
      {"method name over the string limit",
       RawMap(With(RemoteCallFields(), "m", Str(std::string(2000, 'a')))), DecodeError::kLimitExceeded},
      {"array claiming four billion entries", {0xdd, 0xff, 0xff, 0xff, 0xff}, DecodeError::kLimitExceeded},
      {"map claiming four billion entries", {0xdf, 0xff, 0xff, 0xff, 0xff}, DecodeError::kLimitExceeded},
      {"nesting deeper than the limit", NestedArrays(64), DecodeError::kLimitExceeded},
      {"a binary blob",
       RawMap(With(RemoteCallFields(), "m",
                   [](Packer& p) {
                     // Binary is valid MessagePack and its four bytes would be readable text, so
                     // it is the kind of value that is refused here. The expected code is
                     // kLimitExceeded and not kWrongType.
                     p.pack_bin(4);
                     p.pack_bin_body("abcd", 4);
                   })),
       DecodeError::kLimitExceeded},
      {"more arguments than allowed",
       RawMap(With(RemoteCallFields(), "args",
                   [](Packer& p) {
                     // The header and the loop must use the same number. With fewer integers than
                     // announced the frame would be cut short, and with more the leftovers would
                     // be read as the next objects, so the case would test something else.
                     p.pack_array(33);
                     for (int i = 0; i < 33; ++i) p.pack_int(i);
                   })),
       DecodeError::kLimitExceeded},
      {"an argument of a kind the protocol lacks (map)",
       RawMap(With(RemoteCallFields(), "args",
                   [](Packer& p) {
                     // A map is fine as the frame itself, but it is not a kind of value that an
                     // argument can have. It is left empty so that nothing inside it can be the
                     // cause of the error.
                     p.pack_array(1);
                     p.pack_map(0);
                   })),
       DecodeError::kWrongType},
      {"a NaN vector argument",
       RawMap(With(RemoteCallFields(), "args",
                   [&](Packer& p) {
                     // The lambda refers to nan by reference. That holds because RawMap runs it
                     // while the table is being built, when the local is still in scope.
                     p.pack_array(1);
                     Ext(1, {0.0f, nan, 0.0f})(p);
                   })),
       DecodeError::kOutOfRange},
      {"a vector of the wrong size",
       RawMap(With(RemoteCallFields(), "args",
                   [](Packer& p) {
                     p.pack_array(1);
                     // A vector needs three floats, 12 bytes. This body has 9 under the vector's
                     // own type code, so the type is accepted and the size is what fails.
                     Ext(1, {0.0f, 0.0f}, 1)(p);
                   })),
       DecodeError::kMalformed},
      {"an unknown extension",
       RawMap(With(RemoteCallFields(), "args",
                   [](Packer& p) {
                     p.pack_array(1);
                     // The body is 12 bytes, a proper vector's size, so the type code 9 is the
                     // only thing wrong.
                     Ext(9, {0.0f, 0.0f, 0.0f})(p);
                   })),
       DecodeError::kWrongType},
      {"an int array element beyond 32 bits",
       RawMap(With(RemoteCallFields(), "args",
                   [](Packer& p) {
                     // The first array is the argument list and the second is its one argument, an
                     // int array. The element 1 << 33 would be accepted as a plain integer
                     // argument, but int array elements are limited to 32 bits.
                     p.pack_array(1);
                     p.pack_array(1);
                     p.pack_int64(std::int64_t{1} << 33);
                   })),
       DecodeError::kOutOfRange},
      {"an integer argument beyond 64 bits signed",
       RawMap(With(RemoteCallFields(), "args",
                   [](Packer& p) {
                     p.pack_array(1);
                     // Writes 18446744073709551615, above the int64 maximum of
                     // 9223372036854775807. Converting it without a range check would turn it into
                     // -1.
                     p.pack_uint64(~std::uint64_t{0});
                   })),
       DecodeError::kOutOfRange},
  };
  for (const MalformedCase& c : cases) {
    const Result<Message> result = Decode(c.frame);
    // Must stop the test when a frame is accepted, because error() is read next and there is none
    // on success.
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().code, c.expected)
        << c.name << ": got " << Name(result.error().code) << " at '" << result.error().field << "'";
  }
}

// One pose of a StreamBatch as raw fields, and the batch around a list of them.
RawFields PoseFields() {
  return {{"view", Int(1002)},
          {"seq", Int(7)},
          {"pos", Ext(1, {1.0f, 0.05f, -2.0f})},
          {"rot", Ext(2, {0.0f, 0.0f, 0.0f, 1.0f})}};
}

// Writes the map into a packer that is already in use, whereas RawMap starts a new frame. That
// makes it usable for a map nested inside another value. The field list is moved into the lambda,
// which then owns it.
FieldWriter Map(RawFields fields) {
  return [fields = std::move(fields)](Packer& p) {
    p.pack_map(static_cast<std::uint32_t>(fields.size()));
    for (const auto& [key, write] : fields) {
      p.pack(key);
      write(p);
    }
  };
}

FieldWriter Poses(std::vector<FieldWriter> poses) {
  return [poses = std::move(poses)](Packer& p) {
    p.pack_array(static_cast<std::uint32_t>(poses.size()));
    for (const auto& write : poses) write(p);
  };
}

// Takes the value of "poses" as a writer and not as a list, so a case can put something other than
// an array there. The extra fields are appended after the fixed ones and land beside "poses" at
// the top of the frame, not inside a pose.
std::vector<std::uint8_t> BatchOf(FieldWriter poses, RawFields extra = {},
                                  MessageType type = MessageType::kStreamBatch) {
  RawFields fields{
      {"v", Int(kProtocolVersion)}, {"t", Int(static_cast<int>(type))}, {"poses", std::move(poses)}};
  for (auto& field : extra) fields.push_back(std::move(field));
  return RawMap(fields);
}

std::vector<std::uint8_t> Batch(std::vector<FieldWriter> poses, RawFields extra = {}) {
  return BatchOf(Poses(std::move(poses)), std::move(extra));
}

// A valid pose next to the one under test, so a decoder that stops at the first pose cannot pass.
std::vector<std::uint8_t> BatchWith(RawFields pose) {
  return Batch({Map(PoseFields()), Map(std::move(pose))});
}

TEST(ProtocolCodec, StreamBatchesAreRejectedWithTheirReason) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::uint8_t> valid = BatchWith(PoseFields());
  ASSERT_TRUE(Decode(valid)) << "the baseline frame must be valid";
  const Result<Message> baseline = Decode(valid, Limits{});
  // Counting the poses shows that the second one is kept, not just tolerated. The cases that spoil
  // the second pose depend on it being read.
  ASSERT_EQ(std::get<StreamBatch>(baseline.value()).poses.size(), 2u);

  // The sequence cases lie on both sides of the unsigned 32-bit range: -1 is just below 0, and 1
  // << 32 is 4294967296, one above the largest value. A "sender" is tried both inside a pose and
  // at the top of the batch, since those are separate maps with their own allowed keys.
  const std::vector<MalformedCase> cases = {
      {"more poses than allowed", Batch(std::vector<FieldWriter>(129, Map(PoseFields()))),
       DecodeError::kLimitExceeded},
      {"poses that are not a list", BatchOf(Map(PoseFields())), DecodeError::kWrongType},
      {"a pose that is not a map", Batch({Map(PoseFields()), Int(3)}), DecodeError::kWrongType},
      {"a NaN position", BatchWith(With(PoseFields(), "pos", Ext(1, {0.0f, nan, 0.0f}))),
       DecodeError::kOutOfRange},
      {"an infinite rotation", BatchWith(With(PoseFields(), "rot", Ext(2, {0.0f, 0.0f, inf, 1.0f}))),
       DecodeError::kOutOfRange},
      {"a rotation where the position belongs",
       BatchWith(With(PoseFields(), "pos", Ext(2, {0.0f, 0.0f, 0.0f, 1.0f}))), DecodeError::kWrongType},
      {"a position one float short", BatchWith(With(PoseFields(), "pos", Ext(1, {0.0f, 0.0f}))),
       DecodeError::kMalformed},
      {"text where the view id belongs", BatchWith(With(PoseFields(), "view", Str("1002"))),
       DecodeError::kWrongType},
      {"a negative sequence", BatchWith(With(PoseFields(), "seq", Int(-1))), DecodeError::kOutOfRange},
      {"a sequence beyond 32 bits", BatchWith(With(PoseFields(), "seq", Int(std::int64_t{1} << 32))),
       DecodeError::kOutOfRange},
      {"a pose without its rotation", BatchWith(Without(PoseFields(), "rot")), DecodeError::kMissingField},
      {"a sender inside a pose", BatchWith(With(PoseFields(), "sender", Int(2))),
       DecodeError::kUnexpectedField},
      {"a pose naming its view twice", BatchWith([] {
         auto f = PoseFields();
         f.emplace_back("view", Int(1003));
         return f;
       }()),
       DecodeError::kUnexpectedField},
      {"a sender the client made up", Batch({Map(PoseFields())}, {{"sender", Int(2)}}),
       DecodeError::kUnexpectedField},
      {"more poses than allowed in a relayed batch",
       BatchOf(Poses(std::vector<FieldWriter>(129, Map(PoseFields()))), {{"st", Int(1)}, {"sender", Int(1)}},
               MessageType::kStreamBatchUpdate),
       DecodeError::kLimitExceeded},
      {"the single update of the version before (type 77)",
       RawMap({{"v", Int(kProtocolVersion)}, {"t", Int(77)}, {"poses", Poses({})}}),
       DecodeError::kUnknownType},
  };
  for (const MalformedCase& c : cases) {
    const Result<Message> result = Decode(c.frame);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().code, c.expected)
        << c.name << ": got " << Name(result.error().code) << " at '" << result.error().field << "'";
  }
}

// A sender splits its poses by MaxStreamPoses; a batch that full must pass, and one pose more must not,
// whichever limit binds.
TEST(ProtocolCodec, TheFullestStreamBatchFitsItsLimitsAndOneMorePoseDoesNot) {
  Limits by_count;  // the service's 8 KiB frames: the entry cap binds
  by_count.max_message_bytes = 8 * 1024;
  Limits by_size;  // small frames: the size binds
  by_size.max_message_bytes = 1024;
  // Each row pairs the limits with the error expected one pose past the maximum. The differing
  // codes prove that the two rows really reach different limits.
  const struct {
    const char* name;
    Limits limits;
    DecodeError over;
  } cases[] = {{"entry cap", by_count, DecodeError::kLimitExceeded},
               {"frame size", by_size, DecodeError::kTooLarge}};
  // The integers at their longest encodings.
  const StreamPose longest{std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::uint32_t>::max(), Vec3{1, 2, 3}, Quat{}};
  for (const auto& c : cases) {
    const std::size_t n = MaxStreamPoses(c.limits);
    // With a maximum of zero or one the checks below would say little about how the size grows
    // with each pose, so such limits are ruled out first.
    ASSERT_GT(n, 1u) << c.name;
    StreamBatch batch{std::vector<StreamPose>(n, longest)};
    EXPECT_TRUE(Decode(Encode(batch), c.limits)) << c.name << ": " << n << " poses";
    batch.poses.push_back(longest);
    const Result<Message> over = Decode(Encode(batch), c.limits);
    ASSERT_FALSE(over) << c.name;
    EXPECT_EQ(over.error().code, c.over) << c.name;
  }
  // Confirms that 8 KiB has room for the full entry cap, so the first row tests the cap and not
  // the frame size.
  EXPECT_EQ(MaxStreamPoses(by_count), Limits{}.max_stream_poses);
  // One pose needs 28 bytes of floats and 17 for its four keys with their prefixes. That is
  // already 45, above the limit of 40, so the answer must be zero and not a wrapped-around large
  // number.
  Limits tiny;
  tiny.max_message_bytes = 40;
  EXPECT_EQ(MaxStreamPoses(tiny), 0u) << "no room for one pose";
}

TEST(ProtocolCodec, TheSizeLimitIsCheckedBeforeUnpacking) {
  Limits limits;
  limits.max_message_bytes = 16;
  // The message is well formed, so its size is the only reason to refuse it. The check on
  // frame.size() guards against a shorter encoding that would fit the limit and leave nothing to
  // test.
  const std::vector<std::uint8_t> frame = Encode(RemoteCall{1, "MoveStriker", Target::kAll, 0, {}});
  ASSERT_GT(frame.size(), 16u);
  const Result<Message> result = Decode(frame, limits);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, DecodeError::kTooLarge);
}

TEST(ProtocolCodec, FailuresNameTheField) {
  // Only one field is wrong, so the reported name cannot depend on the order in which the decoder
  // visits the fields.
  const Result<Message> result = Decode(RawMap(With(RemoteCallFields(), "view", Str("x"))));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().field, "view");
}

TEST(ProtocolCodec, TheDeepestMessageFitsTheDefaultLimits) {
  // RoomEntered nests actor properties holding an int array; the default depth must carry it.
  RoomEntered entered;
  // Two separate paths end in an int array: one through an actor's properties, the other through
  // an object's arguments. Lowering the default depth below what either needs would make normal
  // room entries undecodable.
  entered.actors.push_back(ActorInfo{1, "a", PropertyMap{{"ints", IntArray{1, 2}}}, false});
  entered.objects.push_back(NetworkObject{1, "t", {}, {}, {1}, std::vector<Value>{IntArray{3}}});
  EXPECT_TRUE(Decode(Encode(entered)));
}

// The transport's disconnect data is read through IsServerCause, so it must take every cause of the
// first group a notice may carry, and nothing else below the client-end group.
TEST(ProtocolCodec, TheServerCausesAreTheFirstGroupOfDisconnectCauses) {
  // Compares the two rules value by value: a notice with this cause decodes exactly when
  // IsServerCause accepts it. Encode writes the cause regardless, so the refusal comes from
  // Decode. A new cause added to only one of the two rules fails here with its number.
  for (int raw = 1; raw < static_cast<int>(DisconnectCause::kTimeout); ++raw) {
    const auto cause = static_cast<DisconnectCause>(raw);
    EXPECT_EQ(Decode(Encode(DisconnectNotice{0, cause})).has_value(), IsServerCause(cause)) << raw;
  }
  // The loop starts above zero and stops before kTimeout, so both of these are checked by hand.
  EXPECT_FALSE(IsServerCause(DisconnectCause::kNone));
  EXPECT_FALSE(IsServerCause(DisconnectCause::kTimeout));
}

}  // namespace
}  // namespace rooms::protocol
