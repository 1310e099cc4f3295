// The cloud's functions as the game and brevanta-cloud both speak them. A call is
// POST kFunctionsRoute + <name> with the identity's token as bearer and the request envelope
// (envelope.h) as body; the answer is the function's own JSON. The names and members are what stored
// records and running games already send: they are the wire, not labels to tidy.
#pragma once

#include <string_view>

namespace cloud_api {

inline constexpr std::string_view kFunctionsRoute = "/functions/";
// POST "{}" to the first: a new identity and its token. Link, with the identity's token: the identity
// bound to a social login, {"logins": {<provider>: <access token>}}; unlink drops that binding.
inline constexpr std::string_view kIdentityRoute = "/identity";
inline constexpr std::string_view kIdentityLinkRoute = "/identity/link";
inline constexpr std::string_view kIdentityUnlinkRoute = "/identity/unlink";

// The listings of the three periods: {key, min, max, userId} -> {scores: [{userId, rank, score, data}],
// rank}, rank being the requester's.
inline constexpr std::string_view kFetchAllTimeScores = "ZQLFetchAllTimeScores-dev";
inline constexpr std::string_view kFetchMonthlyScores = "ZQLFetchMonthlyScores-dev";
inline constexpr std::string_view kFetchWeeklyScores = "ZQLFetchWeeklyScores-dev";
// The caller's own record: {key, min, max, userId} -> {details}.
inline constexpr std::string_view kGetUserDetails = "ZQLGetUserDetails-dev";
// A save of the caller's record and score: {key, userId, score, scoreDelta, data} -> {saved}.
inline constexpr std::string_view kSaveScore = "ZQLSaveScore-dev";

// Members of the envelope, the requests and the answers.
namespace field {
inline constexpr std::string_view kBody = "body";  // the envelope's one member
inline constexpr std::string_view kKey = "key";
inline constexpr std::string_view kMin = "min";
inline constexpr std::string_view kMax = "max";
inline constexpr std::string_view kUserId = "userId";
inline constexpr std::string_view kScore = "score";
inline constexpr std::string_view kScoreDelta = "scoreDelta";
inline constexpr std::string_view kData = "data";
inline constexpr std::string_view kScores = "scores";
inline constexpr std::string_view kRank = "rank";
inline constexpr std::string_view kDetails = "details";
inline constexpr std::string_view kSaved = "saved";
}  // namespace field

}  // namespace cloud_api
