// One HTTPS GET with libcurl: certificates checked against the system's store (or a given CA
// file), redirects only to HTTPS, every byte counted against a bound, a time limit on the whole.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zelvo::update {

struct http_get {
  std::string url{};
  std::string accept{};
  std::string ca_file{};  // empty: the system's store
  std::string user_agent{};
  std::uint64_t max_bytes{0};  // a larger body, announced or received, is refused
  long timeout_s{30};          // the whole transfer
  // Each received chunk of a 2xx body: the count so far and the Content-Length when known.
  std::function<void(std::uint64_t got, std::optional<std::uint64_t> total)> on_chunk{};
};

struct http_reply {
  std::string error{};        // transport failure or refusal; empty when an answer came
  bool too_large{false};      // refused for its size (then `error` says so too)
  long status{0};             // the final response's status
  std::string status_text{};  // "404 Not Found"
  std::optional<std::uint64_t> content_length{};
  std::string body{};  // a 2xx body only
};

http_reply get(const http_get& request);

// The Content-Length value as a decimal number: visible ASCII digits with an optional leading
// "+", nothing else. Too large a number counts as the largest one.
std::optional<std::uint64_t> parse_content_length(std::string_view value);

// "404 Not Found": the code and its standard reason phrase (or the code alone).
std::string status_text(long status);

}  // namespace zelvo::update
