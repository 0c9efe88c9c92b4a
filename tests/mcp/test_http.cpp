/*
 * Checks the HTTP side of the MCP server on plain strings and structs, without a socket. A raw
 * head is parsed into a RequestHead, that head is judged for origin, host, path, key and method,
 * and a refusal is an HttpResponse that the formatter turns into bytes. Most tests are tables in
 * which one row is one rule, and the rows near a boundary are the ones to watch when changing a
 * check.
 */
#include <gtest/gtest.h>

#include "mcp/http.hpp"

using namespace zelvo::mcp;

TEST(McpOrigin, OnlyLoopbackHostsPass) {
  // Only the host decides: scheme, port and letter case do not matter, and the name must match
  // whole. Text before an @ is user info, so evil.test@localhost has the host localhost and
  // passes, while the reverse does not. Without a scheme, or with an unclosed bracket, there is no
  // host to accept.
  struct Case {
    const char* origin;
    bool pass;
  } cases[] = {
      {"http://localhost", true},
      {"http://localhost:3000", true},
      {"https://127.0.0.1", true},
      {"http://LOCALHOST:1", true},
      {"http://[::1]:8080", true},
      {"app://localhost/x", true},
      {"null", false},
      {"http://evil.test", false},
      {"http://localhost.evil.test", false},
      {"http://127.0.0.1.evil.test", false},
      {"http://evil.test@localhost", true},
      {"http://localhost@evil.test", false},
      {"localhost", false},
      {"", false},
      {"file://", false},
      {"http://[::1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(origin_allowed(c.origin), c.pass) << c.origin;
}

TEST(McpHost, OnlyTheLoopbackNamesWithOurPort) {
  // Stricter than the origin check: the port is required and must be the server's own, and [::1]
  // is refused.
  struct Case {
    const char* host;
    bool pass;
  } cases[] = {
      {"127.0.0.1:8768", true},  {"localhost:8768", true},
      {"LocalHost:8768", true},  {"127.0.0.1", false},
      {"127.0.0.1:8769", false}, {"evil.test:8768", false},
      {"[::1]:8768", false},     {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(host_allowed(c.host, 8768), c.pass) << c.host;
}

TEST(McpKey, BearerTokenMustMatchWhole) {
  const std::string key = "0123456789abcdef0123456789abcdef";
  // The token must equal the key from first to last character, with only trailing blanks ignored.
  // The word Bearer is case-sensitive.
  struct Case {
    std::string auth;
    bool pass;
  } cases[] = {
      {"Bearer " + key, true},
      {"Bearer " + key + "   ", true},
      {"bearer " + key, false},
      {"Bearer", false},
      {"Bearer ", false},
      {"Bearer " + key.substr(1), false},
      {"Bearer " + key + "0", false},
      {"Basic " + key, false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(key_matches(key, c.auth), c.pass) << c.auth;
  // An empty key matches nothing, so a server without a key does not let an empty token in.
  EXPECT_FALSE(key_matches("", "Bearer "));
  EXPECT_FALSE(key_matches("", ""));
}

TEST(McpHead, ChecksRunInOrderOriginHostPathKeyMethod) {
  const std::string key = "k";
  // The members are method, target, origin, host and authorization. An absent origin is fine, an
  // absent host is not.
  RequestHead good{"POST", "/mcp", std::nullopt, "127.0.0.1:8768", "Bearer k"};
  struct Case {
    const char* name;
    // Rows named "before" break several rules at once, and the expected status is that of the rule
    // checked first. GET /x with a foreign origin, a wrong host and no key gives 403, not 404, 401
    // or 405.
    RequestHead head;
    int status;  // 0: passes
  } cases[] = {
      {"good", good, 0},
      {"root", {"POST", "/", {}, "127.0.0.1:8768", "Bearer k"}, 0},
      {"query", {"POST", "/mcp?x=1", {}, "localhost:8768", "Bearer k"}, 0},
      {"origin before all", {"GET", "/x", "http://evil.test", "evil:1", ""}, 403},
      {"null origin", {"POST", "/mcp", "null", "127.0.0.1:8768", "Bearer k"}, 403},
      {"host", {"POST", "/mcp", {}, "evil.test:8768", "Bearer k"}, 403},
      {"no host", {"POST", "/mcp", {}, {}, "Bearer k"}, 403},
      {"path before key", {"GET", "/x", {}, "127.0.0.1:8768", {}}, 404},
      {"key before method", {"GET", "/mcp", {}, "127.0.0.1:8768", {}}, 401},
      {"method", {"GET", "/mcp", {}, "127.0.0.1:8768", "Bearer k"}, 405},
      {"lower-case post", {"post", "/mcp", {}, "127.0.0.1:8768", "Bearer k"}, 405},
      {"options", {"OPTIONS", "/mcp", "http://localhost:5173", "127.0.0.1:8768", "Bearer k"}, 405},
  };
  for (const auto& c : cases) {
    auto r = check_request_head(c.head, 8768, key);
    EXPECT_EQ(r ? r->status : 0, c.status) << c.name;
  }
  // Index 9 is the row named "method"; a row added above it moves that index.
  auto r405 = check_request_head(cases[9].head, 8768, key);
  ASSERT_TRUE(r405 && r405->extra_header);
  EXPECT_EQ(r405->extra_header->first, "Allow");
  EXPECT_EQ(r405->extra_header->second, "POST");
}

TEST(McpResponse, ExactHeadAndLength) {
  // The members are status, body, content type and extra header. The length is counted from the
  // body, and an absent type or extra header leaves no line.
  EXPECT_EQ(format_http_response({200, "{}", "application/json", {}}),
            "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n"
            "Content-Type: application/json\r\n\r\n{}");
  EXPECT_EQ(format_http_response({405, "", std::nullopt, std::pair{"Allow", "POST"}}),
            "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n"
            "Allow: POST\r\n\r\n");
  EXPECT_EQ(format_http_response({202, "", std::nullopt, {}}),
            "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  // A status without a known reason is written as "Error". The first 20 characters are the status
  // line with its CRLF.
  EXPECT_EQ(format_http_response({418, "x", std::nullopt, {}}).substr(0, 20),
            "HTTP/1.1 418 Error\r\n");
}

TEST(McpNotReady, ErrorForRequestsAcceptedForNotifications) {
  // A request gets status 200 because the error travels inside the JSON-RPC body, where the client
  // can match it by id. Retry-After marks the answer as one worth asking for again.
  auto r = not_ready_response(R"({"jsonrpc":"2.0","id":7,"method":"ping"})");
  EXPECT_EQ(r.status, 200);
  ASSERT_TRUE(r.extra_header);
  EXPECT_EQ(r.extra_header->first, "Retry-After");
  EXPECT_EQ(
      r.body,
      R"({"error":{"code":-32000,"message":"Zelvo is not ready (its window is loading, or closed); try again in a moment."},"id":7,"jsonrpc":"2.0"})");
  EXPECT_EQ(not_ready_response(R"({"id":"a-b","method":"x"})").body.find(R"("id":"a-b")") !=
                std::string::npos,
            true);
  // Without an id there is nothing to answer, so even broken text is accepted with an empty 202.
  for (const char* body : {R"({"method":"notify"})", R"({"id":null})", "[1]", "nope", ""}) {
    auto n = not_ready_response(body);
    EXPECT_EQ(n.status, 202) << body;
    EXPECT_EQ(n.body, "") << body;
    EXPECT_FALSE(n.content_type) << body;
  }
}

TEST(McpUtf8, InvalidBytesBecomeReplacementCharacters) {
  // Each offending byte gives its own U+FFFD, written EF BF BD: the three bytes of a surrogate
  // give three, a sequence cut after two gives two. Some literals are split before the "b" because
  // it would otherwise be read as a further hex digit of the escape.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"abc", "abc"},
      {"ημx", "ημx"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // cut short
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out);
}

namespace {

// Supplies the request line and one Host, so a row adds only what it is about. The row with two
// hosts relies on the Host given here.
std::string head_of(const std::string& headers) {
  return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:8768\r\n" + headers;
}

}  // namespace

TEST(McpRequestHead, LengthsRepeatsAndEncodingsAreAnswered) {
  // A length that is not a number counts as 0, and one too large for 64 bits stops at UINT64_MAX
  // instead of wrapping round. Repeating Content-Length, Host, Origin or Authorization is refused,
  // even with equal values or different letter case, as two readers could pick different ones.
  // Transfer-Encoding gives 411 whether or not a length is there too.
  struct Case {
    const char* name;
    std::string bytes;  // the head without its blank line
    int status;         // 0: read, with `length`
    std::uint64_t length;
  } cases[] = {
      {"plain length", head_of("Content-Length: 40"), 0, 40},
      {"plus sign", head_of("Content-Length: +40"), 0, 40},
      {"not a number", head_of("Content-Length: abc"), 0, 0},
      {"negative", head_of("Content-Length: -1"), 0, 0},
      {"two plus signs", head_of("Content-Length: ++4"), 0, 0},
      {"huge", head_of("Content-Length: 99999999999999999999999"), 0, UINT64_MAX},
      {"missing", head_of("X: 1"), 0, 0},
      {"two lengths", head_of("Content-Length: 4\r\nContent-Length: 4"), 400, 0},
      {"chunked", head_of("Transfer-Encoding: chunked"), 411, 0},
      {"chunked and length", head_of("Transfer-Encoding: chunked\r\nContent-Length: 4"), 411, 0},
      {"two hosts", head_of("Host: evil.test"), 400, 0},
      {"two origins", head_of("Origin: http://evil.test\r\norigin: http://localhost"), 400, 0},
      {"two keys", head_of("Authorization: Bearer a\r\nAUTHORIZATION: Bearer b"), 400, 0},
      {"one field", "POST", 400, 0},
      {"empty", "", 400, 0},
      {"line without colon skipped", head_of("no colon here\r\nContent-Length: 2"), 0, 2},
      {"64 KiB value", head_of("X-Big: " + std::string(65536, 'a')), 0, 0},
      {"1 MiB name", head_of(std::string(1 << 20, 'n') + ": v"), 0, 0},
  };
  for (const auto& c : cases) {
    auto r = parse_request_head(c.bytes);
    if (c.status == 0) {
      ASSERT_TRUE(std::holds_alternative<ParsedHead>(r)) << c.name;
      EXPECT_EQ(std::get<ParsedHead>(r).content_length, c.length) << c.name;
    } else {
      ASSERT_TRUE(std::holds_alternative<HttpResponse>(r)) << c.name;
      EXPECT_EQ(std::get<HttpResponse>(r).status, c.status) << c.name;
      // A refusal carries a text, which the bridge can pass on to its user.
      EXPECT_FALSE(std::get<HttpResponse>(r).body.empty()) << c.name;
    }
  }
  // Header names match in any letter case, blanks around values are trimmed, and two spaces after
  // the method do no harm.
  auto ok = std::get<ParsedHead>(parse_request_head(
      "POST  /mcp?x=1 HTTP/1.1\r\nhost:  127.0.0.1:8768 \r\nOrigin: http://localhost\r\n"
      "Authorization: Bearer k  "));
  EXPECT_EQ(ok.head.method, "POST");
  EXPECT_EQ(ok.head.target, "/mcp?x=1");
  EXPECT_EQ(ok.head.host, "127.0.0.1:8768");
  EXPECT_EQ(ok.head.origin, "http://localhost");
  EXPECT_EQ(ok.head.authorization, "Bearer k");
}

TEST(McpResponse, NewStatusesHaveTheirReasons) {
  // The count takes in the whole status line: 13 characters up to the reason, 31 for the reason
  // and 2 for CRLF make 46.
  EXPECT_EQ(format_http_response(head_too_large_response()).substr(0, 46),
            "HTTP/1.1 431 Request Header Fields Too Large\r\n");
  EXPECT_EQ(format_http_response({411, "", std::nullopt, {}}).substr(0, 30),
            "HTTP/1.1 411 Length Required\r\n");
  EXPECT_EQ(format_http_response(bad_request_response("x")).substr(0, 26),
            "HTTP/1.1 400 Bad Request\r\n");
}
