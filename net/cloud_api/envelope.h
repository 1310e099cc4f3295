#pragma once
// The request envelope every backend function receives: {"body": "<the request's own JSON>"}, built by
// concatenation with fixed characters, so the backend and the game agree on every byte.
//
// The inner JSON is escaped as a JSON string: each backslash becomes two and each double quote a
// backslash and a quote. For the usual records (no backslash inside) that is exactly "every quote gets
// a backslash"; escaping the backslash too is what lets a name holding a quote or a backslash (which
// the JSON writer has already escaped) arrive as the same name.

#include <string>
#include <string_view>

namespace cloud_api {

// `text` with every backslash doubled and every double quote preceded by a backslash.
std::string EscapeForEnvelope(std::string_view text);

// An opening brace, one space, "body", a colon, one space, a quote, then `escapedInner` as it is, a
// quote, one space and a closing brace. For callers that escape the inner text themselves, such as a
// save whose record is nested one level deeper.
std::string WrapInEnvelope(std::string_view escapedInner);

// WrapInEnvelope(EscapeForEnvelope(innerJson)).
std::string Envelope(std::string_view innerJson);

}  // namespace cloud_api
