// Writes one encoded frame per message type into a directory, as a starting corpus for the decoder
// fuzzer (and, length-prefixed, for the service fuzzer), and the hand-made service scripts below:
// fuzz_seed_corpus DECODER_DIR SERVICE_DIR
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/codec.h"

namespace {

using namespace rooms::protocol;

std::vector<Message> Samples() {
  const PropertyMap props{{"pic", std::string("Empty:1")},
                          {"striker", std::int64_t{2}},
                          {"pos", Vec3{1, 2, 3}},
                          {"rot", Quat{}},
                          {"ints", IntArray{1, 2}},
                          {"f", 0.5},
                          {"b", true}};
  const std::vector<Value> args{std::int64_t{1}, Vec3{0, 1, 0}, Quat{}, std::string("x"), false};
  RoomOptions options{2, false, true, 120000, 30000, props};
  return {Connect{"brevanta", "1.5"},
          SetNickName{"Ana"},
          SetPlayerProperties{props},
          CreateRoom{std::string("4821"), options},
          JoinRoom{"4821"},
          JoinOrCreateRoom{"4821", options},
          JoinRandomRoom{2},
          LeaveRoom{true},
          RejoinRoom{"4821", 1, "00"},
          SetRoomProperties{props, props, {"start"}, false, false},
          RemoteCall{1, "MoveStriker", Target::kAll, 0, args},
          RemoteCall{1, "PlayerTurn", Target::kActor, 2, {}},
          Instantiate{"SoccerBall", Vec3{0, 0.25f, 0}, Quat{}, {1001, 1002}, args},
          DestroyObject{1001},
          TransferOwnership{1002, 2},
          StreamTransform{1002, 7, Vec3{}, Quat{}},
          StreamBatch{{StreamPose{1002, 8, Vec3{1, 0.25f, -2}, Quat{}}, StreamPose{1003, 3, Vec3{}, Quat{}}}},
          Ping{1},
          RoomEntered{1,
                      JoinOperation::kJoin,
                      false,
                      RoomInfo{"4821", 2, true, true, 0, 0, props},
                      2,
                      1,
                      {ActorInfo{1, "Ana", props, false}},
                      {NetworkObject{1, "t", {}, {}, {1}, args}},
                      {{1, 2}},
                      "token"},
          RelayedCall{1, 1, 1, "MoveStriker", args},
          StreamBatchUpdate{1, 1, {StreamPose{1002, 8, Vec3{1, 0.25f, -2}, Quat{}}}}};
}

// A service script: records of the service fuzzer (a control byte, then a length byte and the frame).
class Script {
 public:
  // Peer 1 to 3.
  void Frame(int peer, const Message& message) {
    const std::vector<std::uint8_t> frame = Encode(message);
    if (frame.size() > 255) {
      std::fprintf(stderr, "a script frame of %zu bytes does not fit a record\n", frame.size());
      std::exit(1);
    }
    bytes_.push_back(static_cast<char>(peer - 1));
    bytes_.push_back(static_cast<char>(frame.size()));
    bytes_.append(frame.begin(), frame.end());
    // The peers' message buckets refill while the clock moves.
    if (++sent_ % 200 == 0) Wait();
  }
  // About three seconds: the control byte 30 moves the clock by 30 x 97 ms.
  void Wait() { bytes_.push_back(static_cast<char>(30)); }
  void Write(const std::string& path) const { std::ofstream(path, std::ios::binary) << bytes_; }

 private:
  std::string bytes_;
  int sent_ = 0;
};

// A member stuffs its room, then another player joins: everything the service sends, the joiner's
// room-entry event included, must still decode with the client's limits. Stuffing by bytes (objects,
// properties) needs an input longer than a client frame, which would slow every later mutation of the
// corpus; the service tests cover it instead.
Script StuffedWithViews() {
  Script script;
  script.Frame(1, Connect{"brevanta", "1.5"});
  script.Frame(2, Connect{"brevanta", "1.5"});
  script.Frame(1, CreateRoom{std::string("4821"), RoomOptions{2, false, true, 60000, 60000, {}}});
  // The master takes over 1,030 scene views: each is a line of the entry event's view owners.
  for (std::int32_t view = 1; view <= 1030; ++view) script.Frame(1, TransferOwnership{view, 1});
  script.Frame(2, JoinRoom{"4821"});
  return script;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DECODER_DIR SERVICE_DIR\n", argv[0]);
    return 2;
  }
  const std::vector<Message> samples = Samples();
  std::string service_seed;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::vector<std::uint8_t> frame = Encode(samples[i]);
    std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(i), std::ios::binary)
        .write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    // Service records: control byte (peer 1 + i % 3, "frame"), length byte, frame; only short frames fit.
    if (frame.size() > 255) continue;
    service_seed.push_back(static_cast<char>(i % 3));
    service_seed.push_back(static_cast<char>(frame.size()));
    service_seed.append(frame.begin(), frame.end());
  }
  std::ofstream(std::string(argv[2]) + "/seed", std::ios::binary) << service_seed;
  StuffedWithViews().Write(std::string(argv[2]) + "/stuffed_room_views");
  return 0;
}
