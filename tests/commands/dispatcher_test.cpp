/*
 * Drives a dispatcher as a page would and checks the replies: who may call, which thread a handler
 * runs on, how arguments are tested and what failures turn into. Most tests register small
 * handlers on a fresh dispatcher, send an `incoming` through run(), which waits for the reply, and
 * compare the JSON text that comes back. Error replies are JSON strings, hence the quotes inside
 * the expected bodies.
 */
#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace zelvo::commands {
namespace {

constexpr const char* app_url = "zelvo://app/index.html";

// `handled` is what dispatch() returned; the other fields are taken in the reply callback, and
// `thread` is the one that callback ran on.
struct outcome {
  bool handled{false};
  bool ok{false};
  std::string body;
  std::thread::id thread;
};

// Makes a pooled command look synchronous by waiting on a future. The handler's reply must come
// exactly once: with none this blocks for good, and a second one makes set_value throw.
outcome run(dispatcher& d, incoming in) {
  std::promise<outcome> done;
  outcome o;
  o.handled = d.dispatch(std::move(in), [&](const result& r) {
    // `handled` is not known inside the callback, so false holds its place until run() fills it
    // in.
    done.set_value({false, r.ok(), r.body(), std::this_thread::get_id()});
  });
  auto got = done.get_future().get();
  got.handled = o.handled;
  return got;
}

// The defaults describe a call from the app's own page with an empty argument object. The `true`
// marks the body as JSON; tests that send raw bytes build their `incoming` with false.
incoming json_call(std::string name, std::string body = "{}",
                   std::optional<std::string> url = app_url) {
  return incoming{std::move(name), std::move(url), "main", true, std::move(body), {}};
}

// Every command answers null and counts its runs.
void count_runs(dispatcher& d, std::atomic<int>& runs) {
  for (const auto& c : command_table)
    d.register_handler(c.id, [&runs](const call&) {
      // The handlers hold the counter by reference and may run on the pool, hence the atomic. The
      // tests drain the dispatcher before they read the counter and let it go out of scope.
      ++runs;
      return result::value(nullptr);
    });
}

TEST(Dispatcher, UnknownAndPluginNamesAreNotHandled) {
  dispatcher d;
  auto unknown = run(d, json_call("open_files"));
  EXPECT_FALSE(unknown.handled);
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.body, R"j("command open_files not found")j");

  auto plugin = run(d, json_call("plugin:window|close"));
  EXPECT_FALSE(plugin.handled);
  EXPECT_EQ(plugin.body, R"j("Command plugin:window|close not allowed by ACL")j");
}

TEST(Dispatcher, ForeignCallerGetsNotAllowedAndNoHandlerRuns) {
  dispatcher d;
  std::atomic<int> runs{0};
  count_runs(d, runs);
  // Another scheme, a blank page, a local web server and no address at all must be refused alike.
  for (std::optional<std::string> url :
       {std::optional<std::string>{"data:text/html,x"}, std::optional<std::string>{"about:blank"},
        std::optional<std::string>{"http://localhost:1420/"}, std::optional<std::string>{}}) {
    for (const auto& c : command_table) {
      // The body is not JSON, yet the reply is "not allowed" and not an argument error: the caller
      // is judged before the body is.
      auto o = run(d, json_call(std::string{c.name}, "not even json", url));
      EXPECT_TRUE(o.handled);
      EXPECT_FALSE(o.ok);
      EXPECT_EQ(o.body, R"j("not allowed")j") << c.name;
    }
  }
  d.drain();
  EXPECT_EQ(runs, 0);
}

TEST(Dispatcher, AtOnceRunsOnTheCallingThreadAndTasksOnThePool) {
  dispatcher d;
  // A thread id has no JSON form, so the handler answers with its hash, a number whose reply text
  // can be compared with std::to_string.
  auto where = [](const call&) {
    return result::value(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  };
  d.register_handler(command::opened_files, where);
  d.register_handler(command::open_file, where);
  auto here = std::hash<std::thread::id>{}(std::this_thread::get_id());

  auto at_once = run(d, json_call("opened_files"));
  EXPECT_EQ(at_once.body, std::to_string(here));
  // The body shows where the handler ran and `thread` where the reply was delivered; both must be
  // the calling thread here, and neither may be for the task below.
  EXPECT_EQ(at_once.thread, std::this_thread::get_id());

  auto task = run(d, json_call("open_file"));
  EXPECT_TRUE(task.ok);
  EXPECT_NE(task.body, std::to_string(here));
  EXPECT_NE(task.thread, std::this_thread::get_id());
}

TEST(Dispatcher, CommandsWithoutHandlerSayTheyAreNotAvailable) {
  dispatcher d;
  // These are known names, so `handled` is true even though no handler was registered: only the
  // reply says that the command cannot run. open_file, save_file and opened_files are left out of
  // the list.
  for (auto name : {"pdf_page", "print_page", "open_page", "mcp_reply", "mcp_settings",
                    "mcp_configure", "update_check", "update_install"}) {
    auto o = run(d, json_call(name));
    EXPECT_TRUE(o.handled);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.body,
              "\"the command " + std::string{name} + " is not available in this build yet\"");
  }
}

TEST(Dispatcher, LaterRegistrationReplacesTheDefault) {
  dispatcher d;
  // Registering by name returns whether the name is a command, so the misspelt one below gives
  // false.
  EXPECT_TRUE(d.register_handler("mcp_settings", [](const call&) {
    return result::value({{"port", 7}});
  }));
  EXPECT_FALSE(
      d.register_handler("mcp_setting", [](const call&) { return result::value(nullptr); }));
  EXPECT_EQ(run(d, json_call("mcp_settings")).body, R"j({"port":7})j");
}

struct args_case {
  const char* body;
  std::string expected;
};

TEST(Dispatcher, ArgumentsAreCheckedAtTheBoundary) {
  dispatcher d;
  // The handler has no error path of its own, so the refusals below come from string_list_arg or
  // from the dispatcher before the handler.
  d.register_handler(command::open_file,
                     [](const call& c) { return result::value(string_list_arg(c, "extensions")); });
  // An empty list is valid while a missing key is not. "[1,2]" is valid JSON but no object, and
  // gets the same reply as broken text.
  const args_case cases[] = {
      {R"j({"extensions":["zelvo"]})j", R"j(["zelvo"])j"},
      {R"j({"extensions":[]})j", "[]"},
      {"{}", R"j("invalid args `extensions` for command `open_file`: missing required key")j"},
      {R"j({"extensions":"zelvo"})j",
       R"j("invalid args `extensions` for command `open_file`: expected an array of strings")j"},
      {R"j({"extensions":[1]})j",
       R"j("invalid args `extensions` for command `open_file`: expected an array of strings")j"},
      {"[1,2]", R"j("invalid args for command `open_file`: expected a JSON object")j"},
      {"{broken", R"j("invalid args for command `open_file`: expected a JSON object")j"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run(d, json_call("open_file", c.body)).body, c.expected) << c.body;
}

TEST(Dispatcher, IntegersAndBooleansAreCheckedAtTheBoundary) {
  dispatcher d;
  d.register_handler(command::mcp_reply, [](const call& c) {
    return result::value({{"id", int_arg(c, "id")}, {"missing", bool_arg(c, "missing")}});
  });
  const std::string wrong_id =
      R"j("invalid args `id` for command `mcp_reply`: expected an integer")j";
  // The accepted ids include both ends of the signed 64-bit range; 9223372036854775808 is one past
  // the top. Nothing is converted: 1.5 is not cut to 1, "7" is not read as a number and 1 does not
  // count as true.
  const args_case cases[] = {
      {R"j({"id":7,"missing":false})j", R"j({"id":7,"missing":false})j"},
      {R"j({"id":-9223372036854775808,"missing":true})j",
       R"j({"id":-9223372036854775808,"missing":true})j"},
      {R"j({"id":9223372036854775807,"missing":true})j",
       R"j({"id":9223372036854775807,"missing":true})j"},
      {R"j({"id":9223372036854775808,"missing":true})j", wrong_id},  // would wrap to a negative id
      {R"j({"id":18446744073709551615,"missing":true})j", wrong_id},
      {R"j({"id":1.5,"missing":true})j", wrong_id},
      {R"j({"id":"7","missing":true})j", wrong_id},
      {R"j({"id":7,"missing":1})j",
       R"j("invalid args `missing` for command `mcp_reply`: expected a boolean")j"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run(d, json_call("mcp_reply", c.body)).body, c.expected) << c.body;
}

TEST(Dispatcher, ExceptionsBecomeErrorReplies) {
  dispatcher d;
  d.register_handler(command::opened_files,
                     [](const call&) -> result { throw std::runtime_error{"boom"}; });
  // An int has no what() text, so the reply can name only the command. The `-> result` is needed
  // because a lambda that only throws would otherwise return void.
  d.register_handler(command::open_file, [](const call&) -> result { throw 42; });
  EXPECT_EQ(run(d, json_call("opened_files")).body, R"j("command opened_files failed: boom")j");
  EXPECT_EQ(run(d, json_call("open_file")).body, R"j("command open_file failed")j");
}

TEST(Dispatcher, RawBodiesAndHeadersReachTheHandler) {
  dispatcher d;
  d.register_handler(command::save_file, [](const call& c) {
    return result::value(
        {{"raw", c.raw}, {"size", c.body.size()}, {"name", c.header("x-file-name").value_or("-")}});
  });
  // The explicit length 3 keeps the leading NUL, and 0xff is not valid UTF-8: size 3 in the reply
  // shows that the bytes arrive neither cut nor converted.
  incoming in{"save_file",
              app_url,
              "main",
              false,
              std::string{"\0\xff\x01", 3},
              {{"x-file-name", "a.zelvo"}}};
  EXPECT_EQ(run(d, in).body, R"j({"name":"a.zelvo","raw":true,"size":3})j");
}

TEST(Dispatcher, RawBytesGoToSaveFileAlone) {
  dispatcher d;
  std::atomic<int> runs{0};
  count_runs(d, runs);
  // A plain-text post (a form or a request without a preflight) carries no arguments.
  for (const auto& c : command_table) {
    // "{}" would pass as a JSON argument object, so the refusals rest on the false flag alone.
    incoming in{std::string{c.name}, app_url, "main", false, "{}", {}};
    auto o = run(d, in);
    if (c.body == body_kind::raw) {
      EXPECT_TRUE(o.ok) << c.name;
    } else {
      EXPECT_EQ(o.body, "\"invalid args for command `" + std::string{c.name} +
                            "`: expected a JSON object\"");
    }
  }
  d.drain();
  // The one run is save_file's; the refused commands must not have reached their handlers.
  EXPECT_EQ(runs, 1);
}

TEST(Dispatcher, InvalidUtf8InANameIsEchoedSafely) {
  dispatcher d;
  // JSON text must be UTF-8, so the stray byte comes back as the replacement character U+FFFD, the
  // bytes EF BF BD.
  auto o = run(d, json_call("bad\xff"));
  EXPECT_FALSE(o.handled);
  EXPECT_EQ(o.body, "\"command bad\xEF\xBF\xBD not found\"");
}

}  // namespace
}  // namespace zelvo::commands
