/*
 * Checks that a message's id is carried as the text the client wrote, never as a number that could
 * lose digits. inspect_message reads the shape of a message, invalid_request decides from that
 * shape whether to refuse it, and with_id puts the original id text into a reply. The not-ready
 * answer is checked for the same promise.
 */
#include <gtest/gtest.h>

#include "mcp/http.hpp"
#include "mcp/jsonrpc.hpp"

using namespace zelvo::mcp;
using Id = MessageShape::Id;

TEST(McpMessageShape, IdTextIsKeptAsWritten) {
  // Only an id at the top level counts, its name may be written with escapes, and the last of two
  // wins. The grammar is strict: a trailing comma, a leading zero or text after the object means
  // the message is no object at all.
  struct Case {
    const char* text;
    bool object;
    Id kind;
    const char* id;
  } cases[] = {
      {R"({"id":9007199254740993,"method":"ping"})", true, Id::number, "9007199254740993"},
      {R"({"id":123456789012345678901234567890})", true, Id::number,
       "123456789012345678901234567890"},
      {R"({"id":1e400})", true, Id::number, "1e400"},
      {R"({"id":-0.50E+2})", true, Id::number, "-0.50E+2"},
      {R"( { "id" : "a\"\u00e9" , "x":[1,{"id":2}] } )", true, Id::string, R"("a\"\u00e9")"},
      {R"({"\u0069d":7})", true, Id::number, "7"},
      {R"({"id":1,"id":2})", true, Id::number, "2"},
      {R"({"id":null})", true, Id::null, "null"},
      {R"({"id":{}})", true, Id::other, "{}"},
      {R"({"id":[1]})", true, Id::other, "[1]"},
      {R"({"id":true})", true, Id::other, "true"},
      {R"({"method":"n"})", true, Id::none, ""},
      {R"([{"id":1}])", false, Id::none, ""},
      {R"({"id":1,})", false, Id::none, ""},
      {R"({"id":01})", false, Id::none, ""},
      {R"({"id":1} x)", false, Id::none, ""},
      {R"({"id":"unterminated})", false, Id::none, ""},
      {"", false, Id::none, ""},
  };
  for (const auto& c : cases) {
    auto m = inspect_message(c.text);
    EXPECT_EQ(m.object, c.object) << c.text;
    // For text that is not an object the id kind and id text are not compared.
    if (!c.object) continue;
    EXPECT_EQ(m.id_kind, c.kind) << c.text;
    EXPECT_EQ(m.id, c.id) << c.text;
  }
  // The json flag is wider than object: a valid array sets it too.
  EXPECT_TRUE(inspect_message("[1, [2, {\"a\": [ ]}], \"x\"]").json);
  EXPECT_FALSE(inspect_message("[1, [2}").json);
  // Deep nesting is read without recursion.
  EXPECT_TRUE(inspect_message(std::string(100000, '[') + std::string(100000, ']')).json);
}

TEST(McpMessageShape, TheReplyGetsTheRequestsIdBack) {
  // 9007199254740993 is 2^53 + 1, which a double rounds to the ...992 in this reply; the request's
  // own text takes its place.
  EXPECT_EQ(with_id(R"({"jsonrpc":"2.0","id":9007199254740992,"result":{}})", "9007199254740993"),
            R"({"jsonrpc":"2.0","id":9007199254740993,"result":{}})");
  // Only the top-level id is replaced, and the one inside result stays 1. A reply without an id,
  // or one that is not JSON, comes back unchanged.
  EXPECT_EQ(with_id(R"({"jsonrpc":"2.0","id":null,"result":{"id":1}})", "1e400"),
            R"({"jsonrpc":"2.0","id":1e400,"result":{"id":1}})");
  EXPECT_EQ(with_id(R"({"result":{}})", "5"), R"({"result":{}})");
  EXPECT_EQ(with_id("not json", "5"), "not json");
}

TEST(McpMessageShape, BadIdsAndMissingMethodsAreInvalidRequests) {
  // An unusable id is answered with id null, since it cannot be echoed, while a missing method
  // keeps the id as written. A message with a result is a response, not a request, so it is not
  // refused for having no method.
  struct Case {
    const char* text;
    const char* answer;  // "" for none
  } cases[] = {
      {R"({"jsonrpc":"2.0","id":{},"method":"ping"})",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: the id must be a string, a number or null"}})"},
      {R"({"id":[1],"method":"ping"})", "-32600"},
      {R"({"id":true,"method":"ping"})", "-32600"},
      {R"({"jsonrpc":"2.0","id":12345678901234567890123})",
       R"({"jsonrpc":"2.0","id":12345678901234567890123,"error":{"code":-32600,"message":"Invalid Request: the member \"method\" is missing"}})"},
      {R"({"id":"x","method":5})", "must be a string"},
      {R"({"id":1,"result":{}})", ""},
      {R"({"id":1,"method":"ping"})", ""},
      {R"({"method":"notifications/initialized"})", ""},
      {R"({"id":null,"method":"ping"})", ""},
      {"not json", ""},
  };
  for (const auto& c : cases) {
    auto r = invalid_request(inspect_message(c.text));
    std::string want = c.answer;
    if (want.empty()) {
      EXPECT_FALSE(r) << c.text;
    } else {
      ASSERT_TRUE(r) << c.text;
      // An expected answer that begins with a brace is compared whole; a shorter one only has to
      // occur in the reply.
      if (want.front() == '{')
        EXPECT_EQ(*r, want);
      else
        EXPECT_NE(r->find(want), std::string::npos) << *r;
    }
  }
}

TEST(McpMessageShape, NotReadyReplyKeepsTheIdExactly) {
  auto r = not_ready_response(R"({"id":123456789012345678901234567890,"method":"ping"})");
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find(R"("id":123456789012345678901234567890,"jsonrpc":"2.0"})"),
            std::string::npos)
      << r.body;
  // 1e400 is too large for a double but still an id, so it gets an answer, whereas null is treated
  // like a notification.
  EXPECT_EQ(not_ready_response(R"({"id":1e400,"method":"ping"})").status, 200);
  EXPECT_EQ(not_ready_response(R"({"id":null})").status, 202);
}
