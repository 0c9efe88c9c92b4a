// The endpoint's HTTP rules: which heads pass, the exact responses, and the not-ready reply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace zelvo::mcp {

struct HttpResponse {
  int status{200};
  std::string body;
  std::optional<std::string> content_type;
  std::optional<std::pair<std::string, std::string>> extra_header;
};

// "HTTP/1.1 <code> <reason>", Content-Length, Connection: close, then the optional headers.
std::string format_http_response(const HttpResponse& r);

// The parts of a request head that decide whether it is served.
struct RequestHead {
  std::string method;
  std::string target;
  std::optional<std::string> origin;
  std::optional<std::string> host;
  std::optional<std::string> authorization;
};

// A request head as read from its bytes (everything before the blank line).
struct ParsedHead {
  RequestHead head;
  std::uint64_t content_length{0};  // a missing or unreadable value counts as 0
};
// The head, or the answer that refuses it: 400 for a request line of fewer than two fields or a
// repeated Host, Origin, Authorization or Content-Length, 411 for a Transfer-Encoding.
std::variant<ParsedHead, HttpResponse> parse_request_head(std::string_view bytes);

// 431 for a head that does not end within the limit.
HttpResponse head_too_large_response();
// 400 for a request the connection could not read (any failure while parsing).
HttpResponse bad_request_response(std::string_view why);

// Origin: absent passes; else an absolute URL whose host is localhost, 127.0.0.1 or [::1].
bool origin_allowed(std::string_view origin);
// Host: exactly 127.0.0.1:<port> or localhost:<port>.
bool host_allowed(std::string_view host, std::uint16_t port);
// "Bearer <key>" compared in constant time; an empty stored key never matches.
bool key_matches(std::string_view stored_key, std::string_view authorization);

// Checks origin, host, path, key and method in that order; none when the request may go on.
std::optional<HttpResponse> check_request_head(const RequestHead& head, std::uint16_t port,
                                               std::string_view stored_key);

// The shell's own answer when the page cannot: 200 with a -32000 error for a request with an
// id, 202 for a notification or a body that is not a JSON object.
HttpResponse not_ready_response(std::string_view body);

// 503 for a connection over the limit.
HttpResponse busy_response();

// Invalid UTF-8 sequences replaced with U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace zelvo::mcp
