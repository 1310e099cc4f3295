/*
 * Builds the request body by concatenation: Envelope escapes the inner JSON, then WrapInEnvelope
 * copies it in unchanged, so {"a":1} becomes { "body": "{\"a\":1}" }.
 */
#include "cloud_api/envelope.h"

namespace cloud_api {

std::string EscapeForEnvelope(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string WrapInEnvelope(std::string_view escapedInner) {
  std::string out = "{ \"body\": \"";
  out += escapedInner;
  out += "\" }";
  return out;
}

std::string Envelope(std::string_view innerJson) {
  return WrapInEnvelope(EscapeForEnvelope(innerJson));
}

}  // namespace cloud_api
