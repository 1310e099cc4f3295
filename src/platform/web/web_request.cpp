/*
 * Builds requests and performs them with cpp-httplib, blocking the calling thread. Fetch reports a
 * bad address, an unsupported method, a missing answer or an exception as text in error; an HTTP
 * failure such as 404 is still an answer and shows only in status.
 */
#include "platform/web/web_request.h"

#include <httplib.h>

#include "platform/web/internal/url.h"

namespace engine::web {

WebRequest MakeRequest(std::string method, std::string url, std::string body, const std::string& bearer) {
  WebRequest request;
  request.method = std::move(method);
  request.url = std::move(url);
  request.body = std::move(body);
  if (!bearer.empty()) request.headers.emplace_back("Authorization", "Bearer " + bearer);
  return request;
}

WebResponse Fetch(const WebRequest& request) {
  WebResponse response;
  const std::optional<internal::Url> url = internal::ParseUrl(request.url);
  if (!url) {
    response.error = "not a web address: " + request.url;
    return response;
  }
  try {
    // The client is local to the call, so concurrent workers share no connection.
    httplib::Client client(url->origin);
    // Headers and body go out as separate writes; without this the body waits for the delayed ACK.
    client.set_tcp_nodelay(true);
    // The connection limit is cut to whole seconds: 15000 ms gives 15, 1500 ms gives 1.
    client.set_connection_timeout(std::chrono::duration_cast<std::chrono::seconds>(request.timeout).count(),
                                  0);
    client.set_read_timeout(request.timeout);
    client.set_write_timeout(request.timeout);
    httplib::Headers headers(request.headers.begin(), request.headers.end());
    if (request.method != "GET" && request.method != "POST" && request.method != "DELETE") {
      response.error = "unsupported method " + request.method;
      return response;
    }
    // The check above leaves three methods, so the last branch is DELETE. GET ignores the
    // request's body and contentType.
    httplib::Result result = request.method == "GET" ? client.Get(url->target, headers)
                             : request.method == "POST"
                                 ? client.Post(url->target, headers, request.body, request.contentType)
                                 : client.Delete(url->target, headers, request.body, request.contentType);
    if (!result) {
      response.error = "no answer from " + url->origin + " (" + httplib::to_string(result.error()) + ")";
      return response;
    }
    // The result may be dereferenced only after the test above.
    response.status = result->status;
    response.body = std::move(result->body);
  } catch (const std::exception& e) {
    response.error = e.what();
  }
  return response;
}

}  // namespace engine::web
