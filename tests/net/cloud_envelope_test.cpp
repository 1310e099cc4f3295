// The characters of the request envelope, and a record whose name holds a quote and a backslash.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cloud_api/envelope.h"

namespace cloud_api {
namespace {

TEST(CloudEnvelope, PlainRequestsGetExactlyTheFixedCharacters) {
  EXPECT_EQ(Envelope(R"({"key":"brevanta","min":0,"max":100,"userId":""})"),
            R"({ "body": "{\"key\":\"brevanta\",\"min\":0,\"max\":100,\"userId\":\"\"}" })");
  // A record nested one level deeper (the save's data member) has each quote behind three backslashes.
  EXPECT_EQ(EscapeForEnvelope(EscapeForEnvelope(R"({"name":"Ada","points":5})")),
            R"({\\\"name\\\":\\\"Ada\\\",\\\"points\\\":5})");
  EXPECT_EQ(WrapInEnvelope("x"), R"({ "body": "x" })");
}

TEST(CloudEnvelope, ANameWithAQuoteAndABackslashDecodesToTheSameName) {
  const std::string name = R"(Ada "the" \ Count \")";
  nlohmann::ordered_json record = {{"name", name}, {"id", "42"}, {"points", 7}};
  // The save's construction: the request with a placeholder for its data, the record escaped for two
  // levels, the request escaped for one, then the envelope around it.
  nlohmann::ordered_json request = {
      {"key", "brevanta"}, {"userId", "42"}, {"score", 7}, {"scoreDelta", -1}, {"data", "__USER_DATA__"}};
  std::string inner = EscapeForEnvelope(request.dump());
  inner.replace(inner.find("__USER_DATA__"), 13, EscapeForEnvelope(EscapeForEnvelope(record.dump())));
  const std::string payload = WrapInEnvelope(inner);

  const nlohmann::json envelope = nlohmann::json::parse(payload);
  const nlohmann::json body = nlohmann::json::parse(envelope["body"].get<std::string>());
  const nlohmann::json decoded = nlohmann::json::parse(body["data"].get<std::string>());
  EXPECT_EQ(decoded["name"], name);
  EXPECT_EQ(nlohmann::json::parse(Envelope(record.dump()))["body"], record.dump());
}

}  // namespace
}  // namespace cloud_api
