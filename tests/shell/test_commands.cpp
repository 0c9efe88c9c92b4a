/*
 * Checks that a command gets exactly one answer, whether it is resolved, rejected, dropped or
 * moved to another thread, and that the default navigation policy keeps to the app's own pages.
 * The reply tests share one pattern: recorder builds a reply whose callback writes into a sent
 * value, and the test then reads the count, status and body. Error bodies are JSON strings, so
 * they are parsed before comparison.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "shell/command_channel.hpp"
#include "shell/seams.hpp"

namespace {

namespace shell = zelvo::shell;

struct sent {
  // Counts callbacks, so a second answer shows up even if it carries the same text.
  int count{0};
  int status{0};
  std::string body;
};

shell::command_reply recorder(sent& out) {
  // The callback holds a reference and may run as late as the reply's destruction, so the sent
  // value must outlive the reply.
  return shell::command_reply{[&out](int status, std::string body) {
    ++out.count;
    out.status = status;
    out.body = std::move(body);
  }};
}

TEST(CommandReply, ResolvesOnceWithTheValue) {
  sent out;
  {
    // The inner block destroys the reply before the checks, so an extra answer sent on destruction
    // would be counted.
    auto reply = recorder(out);
    reply.resolve(R"(["a.zelvo","{}"])");
    reply.resolve("null");
    reply.reject("late");
    EXPECT_TRUE(reply.replied());
  }
  EXPECT_EQ(out.count, 1);
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(out.body, R"(["a.zelvo","{}"])");
}

TEST(CommandReply, RejectsWithAJsonString) {
  sent out;
  recorder(out).reject("no update to install: check first");
  EXPECT_EQ(out.status, 400);
  EXPECT_EQ(nlohmann::json::parse(out.body), "no update to install: check first");
}

TEST(CommandReply, DroppedReplyStillAnswers) {
  sent out;
  { auto reply = recorder(out); }
  // Leaving the block destroyed an unanswered reply, and that alone has to send the 500.
  EXPECT_EQ(out.count, 1);
  EXPECT_EQ(out.status, 500);
  EXPECT_EQ(nlohmann::json::parse(out.body), "the command ended without a reply");
}

TEST(CommandReply, MovedReplyAnswersOnceFromAnotherThread) {
  sent out;
  auto reply = recorder(out);
  // Starting the thread moves the reply along with the lambda. The emptied temporary is gone
  // before the count is read, so it must not answer as a dropped reply.
  std::thread worker{[r = std::move(reply)]() mutable { r.resolve("true"); }};
  // Joining first makes the worker's writes to out visible here without a lock.
  worker.join();
  EXPECT_EQ(out.count, 1);
  EXPECT_EQ(out.body, "true");
}

TEST(CommandReply, RefusingHandlerNamesTheCommand) {
  sent out;
  shell::refusing_command_handler handler;
  handler.handle(
      {"open_file", "zelvo://localhost/index.html", "main", "application/json", {}, "{}"},
      recorder(out));
  EXPECT_EQ(out.status, 400);
  auto text = nlohmann::json::parse(out.body).get<std::string>();
  EXPECT_NE(text.find("open_file"), std::string::npos);
}

TEST(JsonString, EscapesAndReplacesBadBytes) {
  EXPECT_EQ(shell::json_string("a\"b\\c\nd"), R"("a\"b\\c\nd")");
  EXPECT_EQ(shell::json_string("γειά"), "\"γειά\"");
  // The byte 0xff is never valid in UTF-8; it becomes the replacement character U+FFFD, encoded as
  // ef bf bd.
  EXPECT_EQ(nlohmann::json::parse(shell::json_string("x\xff")).get<std::string>(), "x\xef\xbf\xbd");
}

TEST(Navigation, DefaultAllowsOnlyTheAppsOwnPages) {
  shell::app_only_navigation policy;
  using kind = shell::navigation_policy::kind;
  EXPECT_TRUE(policy.decide("main", "zelvo://localhost/index.html", kind::navigate));
  EXPECT_TRUE(policy.decide("main", "zelvo://localhost/help.html#top", kind::navigate));
  EXPECT_TRUE(policy.decide("main", "about:blank", kind::navigate));
  // The same address passes as a navigation above, so here the kind alone decides.
  EXPECT_FALSE(policy.decide("main", "zelvo://localhost/index.html", kind::new_window));
  EXPECT_FALSE(policy.decide("main", "zelvo://evil/index.html", kind::navigate));
  // This host merely begins with "localhost", so the policy must compare the whole host.
  EXPECT_FALSE(policy.decide("main", "zelvo://localhost.evil/x", kind::navigate));
  EXPECT_FALSE(policy.decide("main", "https://example.org/", kind::navigate));
  EXPECT_FALSE(policy.decide("main", "data:text/html,<p>x</p>", kind::navigate));
  EXPECT_FALSE(policy.decide("main", "file:///etc/passwd", kind::navigate));
}

}  // namespace
