// AWSLambda against a real brevanta-cloud on a loopback port: invocations, the social login's link and
// unlink, and results that arrive only on the device's main loop.
#include "social/aws_lambda.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "../server/cloud_test_client.h"
#include "cloud_api/envelope.h"
#include "core/profile_keys.h"
#include "platform/render/texture.h"
#include "platform/web.h"
#include "support/wait.h"

namespace social {
namespace {

using engine::cloud::InvokeResult;
using Result = std::optional<InvokeResult>;

// Gives each test its own service process with its own data folder, and a device with one
// AWSLambda pointed at that service. Members are destroyed in reverse order, so the device goes
// before the service, and the service before the folder it keeps its data in.
class AWSLambdaTest : public ::testing::Test {
 protected:
  AWSLambdaTest() : dir_("brevanta-aws-lambda"), service_(dir_.path() / "data"), scope_(device_) {
    // The address is in the preferences before the component is created; a test that wants another
    // server has to set it and then create a new component.
    core::profile::SetString(device_.prefs(), core::profile::CLOUD_SERVER,
                             "127.0.0.1:" + std::to_string(service_.port()));
    lambda_ = &device_.CreateGameObject("AWSLambda").AddComponent<AWSLambda>();
    device_.Tick(1.0 / 60);
  }

  // Runs frames until `done` holds (or ten seconds of wall clock pass).
  template <class Done>
  void TickUntil(Done done) {
    support::WaitUntil(device_, done, support::WallTime(10));
  }

  // Makes an asynchronous invocation look like a plain call by running frames until the callback
  // has come. An empty return can mean a callback without a result or no callback in time; the
  // check on `called` tells the two apart.
  Result Call(const std::string& function, const std::string& inner) {
    Result result;
    bool called = false;
    AWSLambda::Invoke(function, cloud_api::Envelope(inner), [&](const Result& r) {
      result = r;
      called = true;
    });
    TickUntil([&] { return called; });
    EXPECT_TRUE(called);
    return result;
  }

  static std::string DetailsRequest(const std::string& userId) {
    return nlohmann::ordered_json{{"key", "brevanta"}, {"min", 0}, {"max", 0}, {"userId", userId}}.dump();
  }

  cloud::test::TempDir dir_;
  cloud::test::CloudProcess service_;
  engine::Device device_;
  engine::DeviceScope scope_;
  // Points at a component that belongs to the device's game object, so it must not be used once a
  // test has destroyed that object.
  AWSLambda* lambda_ = nullptr;
};

// Shows that the callback is held for a frame: the thread sleeps without ticking, the callback
// must still be waiting, and then ticking delivers it on the thread that runs the frames.
TEST_F(AWSLambdaTest, AListingArrivesOnTheMainLoopBetweenFrames) {
  ASSERT_TRUE(service_.started()) << service_.startLog();
  const std::thread::id mainThread = std::this_thread::get_id();
  Result result;
  bool called = false;
  std::thread::id calledOn;
  AWSLambda::Invoke("ZQLFetchAllTimeScores-dev",
                    cloud_api::Envelope(R"({"key":"brevanta","min":0,"max":100,"userId":""})"),
                    [&](const Result& r) {
                      result = r;
                      called = true;
                      calledOn = std::this_thread::get_id();
                    });
  // However long the answer has been back (a second is plenty on loopback), it waits for a frame.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_FALSE(called);
  TickUntil([&] { return called; });
  ASSERT_TRUE(called);
  EXPECT_EQ(calledOn, mainThread);
  // The message tests the result again before reading the exception, since the assertion also
  // fails when there is no result at all.
  ASSERT_TRUE(result && result->ok()) << (result && result->exception ? *result->exception : "no result");
  const nlohmann::json listing = nlohmann::json::parse(result->payload);
  EXPECT_TRUE(listing["scores"].is_array());
  // The request names no user, and the rank in the answer is then 0.
  EXPECT_EQ(listing["rank"], 0);
  // No login was linked, yet after a call the credentials hold an identity.
  EXPECT_FALSE(lambda_->Credentials()->identityId().empty());
}

TEST_F(AWSLambdaTest, WithoutAnInstanceTheCallbackRunsAtOnceWithNoResult) {
  device_.DestroyImmediate(lambda_->gameObject());
  bool called = false;
  // No frame runs between this call and the check below, so the callback must come from inside
  // Invoke. That differs from a failed request, which arrives on a later frame with a result that
  // is not ok.
  AWSLambda::Invoke("ZQLFetchWeeklyScores-dev", "{}", [&](const Result& r) {
    called = true;
    EXPECT_FALSE(r.has_value());
  });
  EXPECT_TRUE(called);
  AWSLambda::AddFacebookToken("ignored");  // nothing, and no crash
  AWSLambda::RemoveFacebookToken();
}

// Follows one user through the whole sequence, where each step needs the one before: refused while
// unlinked, allowed once linked, a record saved and read back, and refused again after unlinking.
TEST_F(AWSLambdaTest, ALinkedLoginReadsItsOwnRecordAndUnlinkingForgetsTheIdentity) {
  ASSERT_TRUE(service_.started()) << service_.startLog();
  // Talks to the service directly, apart from the device, to get the user id and access token that
  // the test then hands to AWSLambda.
  cloud::test::CloudClient http(service_.port());
  const nlohmann::json login = http.Post("/social/login", R"({"name":"Ada","password":"pw"})").Json();
  const std::string userId = login["user_id"];

  Result before = Call("ZQLGetUserDetails-dev", DetailsRequest(userId));
  // A refusal is still a result; it carries an exception text in place of a usable payload.
  ASSERT_TRUE(before.has_value());
  EXPECT_FALSE(before->ok());  // not linked: the backend refuses, and says why
  EXPECT_NE(before->exception->find("403"), std::string::npos) << *before->exception;

  AWSLambda::AddFacebookToken("");  // ignored
  AWSLambda::AddFacebookToken(login["access_token"].get<std::string>());
  Result linked = Call("ZQLGetUserDetails-dev", DetailsRequest(userId));
  ASSERT_TRUE(linked && linked->ok()) << (linked && linked->exception ? *linked->exception : "");
  // The user exists but has saved nothing yet, so the details are an empty string.
  EXPECT_EQ(nlohmann::json::parse(linked->payload), (nlohmann::json{{"details", ""}}));

  // A save whose record name holds a quote and a backslash comes back as the same name.
  const std::string name = R"(Ada "Q" \ B)";
  const nlohmann::ordered_json record = {
      {"name", name}, {"id", userId},      {"points", 50},
      {"avatar", -1}, {"coins", 5000},     {"level", 1},
      {"rank", 0},    {"gems", 10},        {"timestamp", "636913312439118356"},
      {"striker", 0}, {"strikers", "0:1"}, {"freeze", 20}};
  // The record travels as JSON text inside a JSON string, which itself sits inside the envelope.
  // The request is escaped once with a placeholder in the data field, so that the record can be
  // put in afterwards with exactly its own levels of escaping.
  std::string inner = cloud_api::EscapeForEnvelope(nlohmann::ordered_json{
      {"key", "brevanta"}, {"userId", userId}, {"score", 50}, {"scoreDelta", 50}, {"data", "__USER_DATA__"}}
                                                       .dump());
  // 13 is the length of the placeholder. The record is escaped twice, once for the data string and
  // once for the envelope; one level fewer and the quotes in it would end a string too early.
  inner.replace(inner.find("__USER_DATA__"), 13,
                cloud_api::EscapeForEnvelope(cloud_api::EscapeForEnvelope(record.dump())));
  Result saved;
  bool savedCalled = false;
  // Call would pass the text through Envelope, but this text is already escaped, so it goes
  // through WrapInEnvelope and the waiting is done by hand.
  AWSLambda::Invoke("ZQLSaveScore-dev", cloud_api::WrapInEnvelope(inner), [&](const Result& r) {
    saved = r;
    savedCalled = true;
  });
  TickUntil([&] { return savedCalled; });
  ASSERT_TRUE(saved && saved->ok()) << (saved && saved->exception ? *saved->exception : "");
  Result details = Call("ZQLGetUserDetails-dev", DetailsRequest(userId));
  ASSERT_TRUE(details && details->ok());
  // Two parses: the payload is JSON whose details field is a string, and that string is the saved
  // record as JSON.
  const nlohmann::json stored =
      nlohmann::json::parse(nlohmann::json::parse(details->payload)["details"].get<std::string>());
  EXPECT_EQ(stored["name"], name);

  // Kept from before the unlinking, to compare with the identity that the next call obtains.
  const std::string identity = lambda_->Credentials()->identityId();
  AWSLambda::RemoveFacebookToken();
  // The identity is gone as soon as the token is removed, with no frame in between.
  EXPECT_TRUE(lambda_->Credentials()->identityId().empty());
  Result after = Call("ZQLGetUserDetails-dev", DetailsRequest(userId));
  ASSERT_TRUE(after.has_value());
  EXPECT_FALSE(after->ok());
  EXPECT_NE(lambda_->Credentials()->identityId(), identity);  // a new, unauthenticated identity
}

TEST_F(AWSLambdaTest, AnUnreachableServiceIsAnErrorResult) {
  cloud::test::TempDir other("brevanta-aws-lambda-gone");
  // Declared outside the block so that the port number outlives the process that used it.
  int port = 0;
  {
    // Started just to obtain a port number; the process object is destroyed at the end of the
    // block, before the device is pointed at that port.
    cloud::test::CloudProcess gone(other.path() / "data");
    port = gone.port();
  }
  // The fixture's component was created with the address of the running service, so it is replaced
  // by one created after the preference has changed.
  device_.DestroyImmediate(lambda_->gameObject());
  core::profile::SetString(device_.prefs(), core::profile::CLOUD_SERVER, "127.0.0.1:" + std::to_string(port));
  device_.CreateGameObject("AWSLambda").AddComponent<AWSLambda>();
  Result result = Call("ZQLFetchWeeklyScores-dev", R"({"key":"brevanta","min":0,"max":100,"userId":""})");
  // An instance exists, so the callback must get a result, and the failure to connect shows as one
  // that is not ok.
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->ok());
}

TEST(AWSLambdaSettings, TheIdentityPoolIdIsARegionAColonAndAUuid) {
  EXPECT_TRUE(IsIdentityPoolId("ap-south-1:3f6c2a91-7d4e-4b8a-9c15-0e2d7b6a4f38"));
  // Each rejected id differs from the good one in one part: here the last group has 11 digits
  // where 12 are needed, then the region is absent, then an underscore replaces the first hyphen
  // of the UUID, and last the region has capitals and a space.
  EXPECT_FALSE(IsIdentityPoolId("ap-south-1:3f6c2a91-7d4e-4b8a-9c15-0e2d7b6a4f3"));
  EXPECT_FALSE(IsIdentityPoolId("3f6c2a91-7d4e-4b8a-9c15-0e2d7b6a4f38"));
  EXPECT_FALSE(IsIdentityPoolId("ap-south-1:3f6c2a91_7d4e-4b8a-9c15-0e2d7b6a4f38"));
  EXPECT_FALSE(IsIdentityPoolId("AP SOUTH:3f6c2a91-7d4e-4b8a-9c15-0e2d7b6a4f38"));
}

}  // namespace
}  // namespace social
