/*
 * Turns the bytes of a request head into a decision, and responses into bytes. parse_request_head
 * splits the head into the few fields that matter or gives a refusal; check_request_head then
 * judges those fields against the port and the stored key. Refusals and the shell's own replies
 * are all HttpResponse values, which format_http_response writes out. The functions keep no state
 * between calls and do no input or output themselves.
 */
#include "http.hpp"

#include <nlohmann/json.hpp>

#include <cctype>

#include "config.hpp"
#include "jsonrpc.hpp"

namespace zelvo::mcp {

namespace {

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 202:
      return "Accepted";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 411:
      return "Length Required";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

std::string lower(std::string_view s) {
  std::string out{s};
  // The cast is needed because tolower is undefined for negative values, which bytes above 0x7F
  // have where char is signed.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

// The host of an absolute URL "scheme://[userinfo@]host[:port][/...]", lower case.
std::optional<std::string> url_host(std::string_view url) {
  // The scheme must be present and well formed, so the bare word "null", which has no colon, gives
  // no host.
  auto colon = url.find(':');
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = url[i];
    bool ok = std::isalpha(static_cast<unsigned char>(c)) ||
              (i > 0 &&
               (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'));
    if (!ok) return std::nullopt;
  }
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // The last "@" ends the user part, so "localhost@other:80" gives the host "other", not
  // "localhost".
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host;
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // The brackets stay part of the host: "[::1]:80" gives "[::1]". Cutting at the first colon, as
    // the other branch does, would break an IPv6 address.
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') return std::nullopt;
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  if (host.empty()) return std::nullopt;
  return lower(host);
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// An unsigned decimal with one leading "+" allowed; none when unreadable. A value too large for
// 64 bits reads as the largest one (it is over any limit anyway).
std::optional<std::uint64_t> read_length(std::string_view v) {
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    unsigned d = static_cast<unsigned>(c - '0');
    // The test comes before the multiplication so that it cannot wrap. With "42", n goes 0, 4, 42;
    // once n reaches UINT64_MAX, further digits leave it there.
    n = n > (UINT64_MAX - d) / 10 ? UINT64_MAX : n * 10 + d;
  }
  return n;
}

HttpResponse plain(int status, std::string text) {
  return HttpResponse{status, std::move(text), "text/plain; charset=utf-8", {}};
}

}  // namespace

std::variant<ParsedHead, HttpResponse> parse_request_head(std::string_view bytes) {
  // The views below point into this local string, so whatever leaves the function is copied into a
  // std::string.
  std::string text = utf8_lossy(bytes);
  std::string_view rest{text};
  // Takes the text up to the next CRLF and moves rest past it. Without a CRLF the whole remainder
  // is the line and rest becomes empty, which ends the header loop.
  auto next_line = [&rest] {
    auto end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
    return line;
  };

  ParsedHead out;
  std::string_view request_line = next_line();
  std::string_view fields[2];
  std::size_t count = 0, i = 0;
  // Only the first two words are collected: "POST /mcp HTTP/1.1" gives the method "POST" and the
  // target "/mcp", and the version is not looked at.
  while (count < 2) {
    while (i < request_line.size() && is_space(request_line[i])) ++i;
    if (i == request_line.size()) break;
    std::size_t start = i;
    while (i < request_line.size() && !is_space(request_line[i])) ++i;
    fields[count++] = request_line.substr(start, i - start);
  }
  if (count < 2) return plain(400, "Bad request line.");
  out.head.method = std::string{fields[0]};
  out.head.target = std::string{fields[1]};

  // A repeated header that decides anything is refused: which of two values would count is
  // exactly what a forged request plays with.
  struct Once {
    const char* name;
    std::optional<std::string>* value;
    int seen;
  };
  std::optional<std::string> length;
  // The names are lower case because they are compared with lowered header names. Content-Length
  // goes to a local string first, as it still has to be read as a number.
  Once once[] = {{"host", &out.head.host, 0},
                 {"origin", &out.head.origin, 0},
                 {"authorization", &out.head.authorization, 0},
                 {"content-length", &length, 0}};
  bool transfer_encoding = false;
  while (!rest.empty()) {
    std::string_view line = next_line();
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = lower(trim(line.substr(0, colon)));
    std::string_view value = trim(line.substr(colon + 1));
    if (name == "transfer-encoding") transfer_encoding = true;
    for (auto& o : once) {
      if (name != o.name) continue;
      // Occurrences are counted, not values compared, so a second header is refused even when it
      // repeats the same value.
      if (++o.seen > 1) return plain(400, "Repeated " + name + " header.");
      *o.value = std::string{value};
    }
  }
  // Only a Content-Length body is read: a chunked one would be lost without a word.
  if (transfer_encoding)
    return plain(411, "Transfer-Encoding is not supported; send Content-Length.");
  if (length) out.content_length = read_length(*length).value_or(0);
  return out;
}

HttpResponse head_too_large_response() { return plain(431, "Request header too large."); }

HttpResponse bad_request_response(std::string_view why) { return plain(400, std::string{why}); }

std::string format_http_response(const HttpResponse& r) {
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) +
                     "\r\nContent-Length: " + std::to_string(r.body.size()) +
                     "\r\nConnection: close\r\n";
  if (r.content_type) head += "Content-Type: " + *r.content_type + "\r\n";
  if (r.extra_header) head += r.extra_header->first + ": " + r.extra_header->second + "\r\n";
  head += "\r\n";
  return head + r.body;
}

// The host alone decides; scheme and port may be anything, so a page served locally on another
// port passes.
bool origin_allowed(std::string_view origin) {
  // "null" is what sandboxed frames and file pages send: anything could be behind it.
  auto host = url_host(trim(origin));
  if (!host) return false;
  return *host == "localhost" || *host == "127.0.0.1" || *host == "[::1]";
}

// The port is required: with port 8768, "LOCALHOST:8768" passes and "localhost" alone does not.
bool host_allowed(std::string_view host, std::uint16_t port) {
  std::string h = lower(trim(host));
  std::string p = ":" + std::to_string(port);
  return h == "127.0.0.1" + p || h == "localhost" + p;
}

bool key_matches(std::string_view stored, std::string_view authorization) {
  std::string_view token;
  if (authorization.substr(0, 7) == "Bearer ") token = trim(authorization.substr(7));
  // The empty test must stay: an empty key and a missing token have equal sizes, the loop would
  // not run, and the result would be true.
  if (stored.empty() || token.size() != stored.size()) return false;
  // Collects the differing bits of all bytes instead of returning at the first difference;
  // volatile keeps the compiler from shortening the loop.
  volatile unsigned char diff = 0;
  for (std::size_t i = 0; i < stored.size(); ++i)
    diff = diff | static_cast<unsigned char>(stored[i] ^ token[i]);
  return diff == 0;
}

// A missing Origin passes but a missing Host is refused. The key is checked before the method, so
// a GET with a wrong key gets 401 and learns of the 405 only with the right one.
std::optional<HttpResponse> check_request_head(const RequestHead& h, std::uint16_t port,
                                               std::string_view stored_key) {
  if (h.origin && !origin_allowed(*h.origin))
    return HttpResponse{403, "Forbidden origin", "text/plain", {}};
  if (!h.host || !host_allowed(*h.host, port))
    return HttpResponse{403, "Forbidden host", "text/plain", {}};
  std::string_view path{h.target};
  // The query is ignored: "/mcp?x=1" is compared as "/mcp".
  path = path.substr(0, path.find('?'));
  if (path != "/" && path != "/mcp") return HttpResponse{404, "Not found", "text/plain", {}};
  if (!key_matches(stored_key, h.authorization.value_or("")))
    return HttpResponse{401,
                        std::string{product_title} +
                            ": wrong or missing key (Authorization: Bearer …). The app's menu "
                            "«Βοηθοί AI» shows it.",
                        "text/plain; charset=utf-8",
                        {}};
  if (h.method != "POST") return HttpResponse{405, "", std::nullopt, std::pair{"Allow", "POST"}};
  return std::nullopt;
}

HttpResponse not_ready_response(std::string_view body) {
  MessageShape m = inspect_message(body);
  // Retry-After tells the bridge that the page never saw the message, so sending it again
  // after starting the program is safe.
  std::pair<std::string, std::string> later{"Retry-After", "1"};
  // Without a usable id there is no request to answer, so the reply has no body; it still carries
  // Retry-After.
  if (!m.object || m.id_kind == MessageShape::Id::none || m.id_kind == MessageShape::Id::null)
    return HttpResponse{202, "", std::nullopt, later};
  // The id as sent, byte for byte: a number is never rounded through a double.
  std::string message = std::string{product_title} +
                        " is not ready (its window is loading, or closed); try again in a moment.";
  // Assembled by hand so that m.id goes in as raw text, while dump() quotes and escapes the
  // message.
  std::string reply = R"({"error":{"code":-32000,"message":)" + nlohmann::json(message).dump() +
                      R"(},"id":)" + m.id + R"(,"jsonrpc":"2.0"})";
  return HttpResponse{200, reply, "application/json", later};
}

HttpResponse busy_response() {
  return HttpResponse{
      503, std::string{product_title} + ": too many connections at once; try again in a moment.",
      "text/plain; charset=utf-8", std::pair{"Retry-After", "1"}};
}

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const char* bad = "\xEF\xBF\xBD";
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
    // continuation byte such as 0x80 matches no case and gives 0, which is invalid.
    std::size_t len = c < 0x80         ? 1
                      : (c >> 5) == 6  ? 2
                      : (c >> 4) == 14 ? 3
                      : (c >> 3) == 30 ? 4
                                       : 0;
    // Checked before the loop below, so a sequence cut off by the end of the input is never read
    // past it.
    bool ok = len > 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k)
      ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (ok && len > 1) {
      // The mask drops the length bits: for 0xC3 0xA9 it is 0x1F, leaving 3, and (3 << 6) | 0x29
      // gives 0xE9.
      unsigned cp = c & (0xFF >> (len + 1));
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
      static const unsigned min[] = {0, 0, 0x80, 0x800, 0x10000};
      // Refuses overlong forms, surrogates and values above U+10FFFF. 0xC0 0xAF decodes to 0x2F,
      // which is below the two-byte minimum 0x80, so it does not come through as "/".
      ok = cp >= min[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      // 0xE2 0x82 followed by "A" gives two replacements and then "A": the good byte after a
      // broken sequence is kept.
      out += bad;
      ++i;  // one replacement per bad byte; the next byte starts afresh
    }
  }
  return out;
}

}  // namespace zelvo::mcp
