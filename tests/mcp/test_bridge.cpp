/*
 * Runs the bridge against real loopback sockets and checks both the bytes it sends and the lines
 * it hands back. A fake endpoint replays canned HTTP replies on its own thread and records what
 * arrives, while the fixture saves a port and key with save_mcp_config, which is how run_bridge_on
 * learns where to connect. Tests therefore save the settings before they call run. Those about
 * starting the program also pass a launcher callback, often with changed waits.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>
#include <sstream>
#include <thread>

#include "bridge/bridge.hpp"
#include "config_home.hpp"
#include "mcp/config.hpp"
#include "platform/posix/os.hpp"

using namespace zelvo;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A listener that answers each connection with the next canned reply and records requests.
class FakeEndpoint {
 public:
  // Port 0 means any free port, tried until one can be listened on. A given port gets one try and
  // throws if taken, since the bridge's settings already name it.
  explicit FakeEndpoint(std::vector<std::string> replies, std::uint16_t port = 0)
      : m_replies{std::move(replies)} {
    for (;;) {
      // The remainder keeps the port within 20000 to 49999; a draw of 65535, for example, gives
      // 20000 + 5535 = 25535.
      m_port = port ? port : static_cast<std::uint16_t>(20000 + std::random_device{}() % 30000);
      auto l = posix::listen_loopback(m_port);
      if (!l.error) {
        m_listener = std::move(l.socket);
        break;
      }
      if (port) throw std::runtime_error("port taken");
    }
    // The thread starts last because serve() uses m_listener without a lock. The port is already
    // listening by then, so a client may connect as soon as the constructor returns.
    m_thread = std::thread{[this] { serve(); }};
  }
  // An idle serve() sees the flag within about 50 ms. The join has to come before the members go,
  // as the thread still uses them and destroying a joinable std::thread ends the process.
  ~FakeEndpoint() {
    m_stop = true;
    m_thread.join();
  }
  std::uint16_t port() const { return m_port; }
  // Returns a copy made under the lock, so a test can look at it while serve() goes on appending.
  std::vector<std::string> requests() {
    std::lock_guard g{m_lock};
    return m_requests;
  }

 private:
  // Takes one connection at a time, so the order of m_requests is the order in which the replies
  // were used.
  void serve() {
    std::size_t next = 0;
    while (!m_stop) {
      posix::Socket c = posix::accept_nowait(m_listener);
      if (!c.valid()) {
        posix::wait_readable(m_listener, 50ms);  // a client, or a look at m_stop
        continue;
      }
      posix::set_blocking(c);
      std::string got;
      char buf[4096];
      // Read the head and the declared body.
      for (;;) {
        // One read may bring only part of a request, hence the loop. Zero or less ends it, and
        // whatever came before that is still recorded.
        long n = posix::recv_some(c, buf, sizeof buf, 2000ms);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
        auto end = got.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        auto cl = got.find("Content-Length: ");
        // 16 is the length of "Content-Length: ". With the body {"id":1} the length is 8, and
        // reading stops once 8 bytes follow the blank line. A head without that header counts as
        // having no body.
        std::size_t len = cl == std::string::npos ? 0 : std::stoul(got.substr(cl + 16));
        if (got.size() >= end + 4 + len) break;
      }
      // Leaving here, before next moves, also means that a probe uses up none of the canned
      // replies.
      if (got.empty()) continue;  // a probe connects and closes without a request
      {
        std::lock_guard g{m_lock};
        // Recorded before the reply goes out, so a client that has its answer can count on finding
        // its request in requests().
        m_requests.push_back(got);
      }
      // The last reply repeats for as long as requests come: with two replies, four requests get
      // 0, 1, 1, 1. The list must hold at least one entry.
      const std::string& r = m_replies[std::min(next++, m_replies.size() - 1)];
      posix::send_all(c, r.data(), r.size());
    }
  }
  std::vector<std::string> m_replies;
  std::uint16_t m_port{0};
  posix::Socket m_listener;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::vector<std::string> m_requests;
};

// A port counts as unused when nobody answers on it and a trial listen works. The trial listener
// is a temporary that ends with the condition, so the caller can listen on the port itself.
std::uint16_t unused_port() {
  for (;;) {
    auto p = static_cast<std::uint16_t>(20000 + std::random_device{}() % 30000);
    if (!posix::connect_loopback(p, 200ms).valid() && !posix::listen_loopback(p).error) return p;
  }
}

// Fixture that plays the MCP client: run feeds a string as the whole input and returns everything
// the bridge wrote before that input ended.
class Bridge : public ConfigHome {
 protected:
  // save_mcp_config returns an error text on failure, so a false result means the file was
  // written. The last member switches the server on.
  void settings(std::uint16_t port) { ASSERT_FALSE(mcp::save_mcp_config({key, port, true})); }
  std::string run(const std::string& input, const bridge::Launcher& launch = {},
                  bridge::Timings t = {}) {
    std::istringstream in{input};
    std::ostringstream out;
    // A launcher left at its default tests false and is replaced by no_start, so a test that
    // passes none gets a start that fails.
    bridge::run_bridge_on(in, out, launch ? launch : no_start, t);
    return out.str();
  }
  static std::optional<bridge::Launched> no_start() { return std::nullopt; }
  // A start that "succeeds" and a program that keeps running.
  static std::optional<bridge::Launched> running() {
    // The callable tells whether the started program has ended; a steady false keeps the bridge
    // waiting.
    return bridge::Launched{[] { return false; }};
  }
  // The repeated "feedface" is also what the test with another user's listener searches for in the
  // received bytes.
  std::string key = "feedfacefeedfacefeedfacefeedface";
};

// The blanks and the newline around the JSON are there to be trimmed: tests expect the bare object
// back.
const std::string ok_pong =
    "HTTP/1.1 200 OK\r\nContent-Length: 38\r\nConnection: close\r\n\r\n  "
    "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n";

}  // namespace

TEST(BridgeJsonRpcError, OnlyForMessagesWithAnId) {
  // The members come out sorted by name, with no spaces, which is why error stands before id.
  EXPECT_EQ(bridge::jsonrpc_error(R"({"id":"x","method":"m"})", "boom"),
            std::optional<std::string>{
                R"({"error":{"code":-32000,"message":"boom"},"id":"x","jsonrpc":"2.0"})"});
  // The id as written, whatever a double would make of it.
  for (const char* id : {"9007199254740993", "123456789012345678901234567890", "1e400", R"("é")"})
    EXPECT_EQ(bridge::jsonrpc_error(std::string{R"({"id":)"} + id + "}", "boom"),
              std::string{R"({"error":{"code":-32000,"message":"boom"},"id":)"} + id +
                  R"(,"jsonrpc":"2.0"})");
  // None of these carries an id to answer: a notification, a null id, values that are not objects,
  // and text that is not JSON.
  for (const char* m : {R"({"method":"n"})", R"({"id":null})", "[1]", "null", "3", "not json"})
    EXPECT_FALSE(bridge::jsonrpc_error(m, "boom")) << m;
}

TEST(BridgeTimings, EveryWaitIsBelowThirtySeconds) {
  bridge::Timings t;
  // The list is written out by hand, so a wait added to Timings is checked only once it is added
  // here too.
  for (auto w : {t.connect, t.receive, t.launch_wait, t.probe_pause, t.probe_connect, t.busy_wait,
                 t.retry_most})
    EXPECT_LT(w, std::chrono::seconds{30});
}

TEST_F(Bridge, PostSendsTheExactHeadAndReadsTheAnswer) {
  FakeEndpoint ep{{ok_pong}};
  auto r = bridge::post_mcp(ep.port(), key, R"({"id":1})");
  ASSERT_TRUE(std::holds_alternative<bridge::Answered>(r));
  EXPECT_EQ(*std::get<bridge::Answered>(r).body, R"({"jsonrpc":"2.0","id":1,"result":{}})");
  // Compares the whole request, so a change in the order, case or spacing of the headers fails
  // here. The length 8 is that of {"id":1}.
  EXPECT_EQ(ep.requests().at(0),
            "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(ep.port()) +
                "\r\nContent-Type: application/json\r\nAccept: application/json, text/event-stream"
                "\r\nAuthorization: Bearer " +
                key + "\r\nContent-Length: 8\r\nConnection: close\r\n\r\n{\"id\":1}");
}

// Each case gets its own endpoint with one reply. A 202 is an answer without a body, another
// status becomes a failure with the number and the trimmed text, and a reply whose head never ends
// is a "bad answer". A status that is no number reads as 0.
TEST_F(Bridge, AnswerShapes) {
  struct Case {
    std::string reply;
    std::string want;  // "" for Answered without body
  } cases[] = {
      {"HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n", ""},
      {"HTTP/1.1 +202 Accepted\r\n\r\n", ""},
      {"HTTP/1.1 401 Unauthorized\r\n\r\n Zelvo: wrong key \n", "Zelvo: HTTP 401 Zelvo: wrong key"},
      {"HTTP/1.1 abc\r\n\r\nx", "Zelvo: HTTP 0 x"},
      {"HTTP/1.1 200 OK no end of head", "bad answer"},
      {"", "bad answer"},
  };
  for (const auto& c : cases) {
    FakeEndpoint ep{{c.reply}};
    auto r = bridge::post_mcp(ep.port(), key, "{}");
    if (c.want.empty()) {
      ASSERT_TRUE(std::holds_alternative<bridge::Answered>(r)) << c.reply;
      EXPECT_FALSE(std::get<bridge::Answered>(r).body) << c.reply;
    } else {
      ASSERT_TRUE(std::holds_alternative<bridge::Failure>(r)) << c.reply;
      EXPECT_EQ(std::get<bridge::Failure>(r).message, c.want);
    }
  }
  // No listener at all is a third outcome, kept apart from Failure because it is the one that
  // leads to a start attempt.
  EXPECT_TRUE(
      std::holds_alternative<bridge::Unreachable>(bridge::post_mcp(unused_port(), key, "{}")));
}

TEST_F(Bridge, LinesInAndOut) {
  FakeEndpoint ep{{"HTTP/1.1 200 OK\r\n\r\n{\"id\":1,\n\"result\":\n{}}",
                   "HTTP/1.1 202 Accepted\r\n\r\n", "HTTP/1.1 200 OK\r\n\r\n{\"id\":3}"}};
  settings(ep.port());
  // Covers a blank line, a CRLF ending, a notification and a last line without a newline. The 202
  // for the notification must put nothing in the output.
  auto out = run("   \n{\"id\":1}\r\n{\"method\":\"n\"}\n{\"id\":3}");
  // The client reads one message per line, so newlines inside a reply turn into spaces; otherwise
  // the first answer would arrive as three broken lines.
  EXPECT_EQ(out, "{\"id\":1, \"result\": {}}\n{\"id\":3}\n");
  EXPECT_EQ(ep.requests().size(), 3u);  // the blank line made no request
}

TEST_F(Bridge, StopsAtInvalidUtf8) {
  FakeEndpoint ep{{ok_pong}};
  settings(ep.port());
  // The endpoint would answer again, so a single line of output shows that reading ended at the
  // bad bytes and id 2 was never handled.
  EXPECT_EQ(run("{\"id\":1}\n\xFF\xFE\n{\"id\":2}\n"), R"({"jsonrpc":"2.0","id":1,"result":{}})"
                                                       "\n");
}

TEST_F(Bridge, NothingListensAndTheStartFails) {
  settings(unused_port());
  int launches = 0;
  auto out = run("{\"id\":\"a\",\"method\":\"ping\"}\n{\"method\":\"n\"}\n{\"id\":2}\n", [&] {
    ++launches;
    return no_start();
  });
  EXPECT_EQ(launches, 1);  // one start attempt per run
  auto first = nlohmann::json::parse(out.substr(0, out.find('\n')));
  EXPECT_EQ(first["id"], "a");
  EXPECT_EQ(first["error"]["code"], -32000);
  EXPECT_EQ(
      first["error"]["message"],
      "Zelvo is not running with its MCP server on: open the app, then its menu «Βοηθοί AI» → "
      "«Διακομιστής MCP…» and switch it on.");
  // One error each for "a" and 2; the notification between them gets no line even though it could
  // not be delivered.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
}

TEST_F(Bridge, WaitsForTheStartedProgramAndSendsOnce) {
  std::uint16_t port = unused_port();
  settings(port);
  std::unique_ptr<FakeEndpoint> started;
  std::atomic<int> looked{0};
  bridge::Timings t;
  // The short pause reaches the third look quickly, and the long launch wait leaves room for a
  // slow machine.
  t.probe_pause = 100ms;
  t.launch_wait = 20000ms;
  // The program comes up only after the bridge has probed in vain a few times.
  auto out = run(
      "{\"id\":1}\n",
      [&] {
        // The bridge asks this callable between probes. The third look opens the endpoint on the
        // port already saved in the settings, and the equality test makes sure that happens only
        // once.
        return bridge::Launched{[&] {
          if (++looked == 3)
            started = std::make_unique<FakeEndpoint>(std::vector<std::string>{ok_pong}, port);
          return false;
        }};
      },
      t);
  EXPECT_EQ(out, R"({"jsonrpc":"2.0","id":1,"result":{}})"
                 "\n");
  ASSERT_TRUE(started);
  // The probes send no bytes and are not recorded, so a count of one means the message itself went
  // out once.
  EXPECT_EQ(started->requests().size(), 1u);
  EXPECT_GE(looked.load(), 3);
}

TEST_F(Bridge, AStartedProgramThatEndsAtOnceIsNotRunning) {
  settings(unused_port());
  bridge::Timings t;
  t.launch_wait = std::chrono::hours{1};  // only noticing the exit can end the wait
  // Runs on a thread of its own so that the test can put its own 30 s limit on the wait.
  auto done = std::async(std::launch::async, [&] {
    return run(
        "{\"id\":4}\n", [] { return bridge::Launched{[] { return true; }}; }, t);
  });
  ASSERT_EQ(done.wait_for(30s), std::future_status::ready);
  auto j = nlohmann::json::parse(done.get());
  EXPECT_EQ(j["id"], 4);
  EXPECT_NE(j["error"]["message"].get<std::string>().find("is not running"), std::string::npos);
}

TEST_F(Bridge, ARealChildThatExitsIsNoticed) {
  // The launcher's own child check, on a process that ends at once.
  auto pid = posix::spawn_detached("/bin/true", {});
  ASSERT_TRUE(pid);
  // Asked in a loop because the process may still be running at the first look.
  auto done = std::async(std::launch::async, [&] {
    while (!posix::child_ended(*pid)) std::this_thread::yield();
    return true;
  });
  EXPECT_EQ(done.wait_for(30s), std::future_status::ready);
}

TEST_F(Bridge, ABusyEndpointIsTriedAgainThenItsTextRelayed) {
  const std::string busy =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 20\r\nConnection: close\r\n"
      "Retry-After: 0\r\n\r\nZelvo: too many now\n";
  {
    // The same message is posted three times, and the client sees only the final answer.
    FakeEndpoint ep{{busy, busy, ok_pong}};
    settings(ep.port());
    EXPECT_EQ(run("{\"id\":1}\n"), R"({"jsonrpc":"2.0","id":1,"result":{}})"
                                   "\n");
    EXPECT_EQ(ep.requests().size(), 3u);
  }
  {
    FakeEndpoint ep{{busy}};
    settings(ep.port());
    bridge::Timings t;
    // The single 503 repeats without end, so only this limit stops the retries. The last text then
    // goes to the client as an error.
    t.busy_wait = 1000ms;
    auto j = nlohmann::json::parse(run("{\"id\":2}\n", {}, t));
    EXPECT_EQ(j["error"]["message"], "Zelvo: HTTP 503 Zelvo: too many now");
    EXPECT_GE(ep.requests().size(), 2u);
  }
}

TEST_F(Bridge, StartedProgramStillLoadingGetsTheMessageAgain) {
  std::uint16_t port = unused_port();
  settings(port);
  const std::string loading =
      "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\nContent-Type: "
      "application/json\r\nRetry-After: 1\r\n\r\n{\"id\":1,\"error\":{}}";
  std::unique_ptr<FakeEndpoint> started;
  bridge::Timings t;
  t.probe_pause = 50ms;
  t.launch_wait = 5000ms;
  auto out = run(
      "{\"id\":1}\n{\"id\":2}\n",
      [&] {
        // The endpoint is listening before the launcher returns. Its first three replies go to
        // message 1, two of them not ready, and the fourth to message 2, which makes the four
        // requests below. The second output line shows id 1 because the canned body is passed on
        // unchanged.
        started = std::make_unique<FakeEndpoint>(
            std::vector<std::string>{loading, loading, ok_pong, loading}, port);
        return running();
      },
      t);
  ASSERT_TRUE(started);
  EXPECT_EQ(started->requests().size(), 4u);
  // Only the launch wait sends again; a later not-ready answer goes to the client as it is.
  EXPECT_EQ(out, R"({"jsonrpc":"2.0","id":1,"result":{}})"
                 "\n"
                 R"({"id":1,"error":{}})"
                 "\n");
}

TEST_F(Bridge, ClosedAfterSendingStartsNoSecondProgram) {
  FakeEndpoint ep{{""}};  // accepts, reads, closes without a word
  settings(ep.port());
  int launches = 0;
  auto out = run("{\"id\":1}\n", [&] {
    ++launches;
    return running();
  });
  // The connection was made, so something is already running on the port and the launcher must not
  // be called.
  EXPECT_EQ(launches, 0);
  EXPECT_EQ(nlohmann::json::parse(out)["error"]["message"], "bad answer");
}

// A child process listens as another user and collects what it is sent; its exit status tells the
// parent whether the key was in there.
TEST_F(Bridge, KeyNeverGoesToAnotherUsersListener) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  std::uint16_t port = unused_port();
  // The child writes one byte once it is listening, so the parent cannot run the bridge too early.
  int pipe_fd[2];
  ASSERT_EQ(pipe(pipe_fd), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves only through _exit, so it never returns into the test runner. Codes 2 to 4
  // name the setup step that failed, and 1 means the key arrived.
  if (child == 0) {
    close(pipe_fd[0]);
    // The group has to change first: after setuid the process no longer has the right to do it.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    auto l = posix::listen_loopback(port);
    if (l.error) _exit(3);
    if (write(pipe_fd[1], "R", 1) != 1) _exit(4);
    std::string got;
    auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until) {
      posix::Socket c = posix::accept_nowait(l.socket);
      if (!c.valid()) {
        posix::wait_readable(l.socket, 100ms);
        continue;
      }
      posix::set_blocking(c);
      char buf[4096];
      long n;
      while ((n = posix::recv_some(c, buf, sizeof buf, 500ms)) > 0) got.append(buf, n);
    }
    _exit(got.find("feedface") == std::string::npos ? 0 : 1);
  }
  // With the parent's copy of the write end closed, a child that dies early makes the read below
  // return 0 instead of blocking.
  close(pipe_fd[1]);
  char ready;
  ASSERT_EQ(read(pipe_fd[0], &ready, 1), 1);
  settings(port);
  auto out = run("{\"id\":5,\"method\":\"ping\"}\n");
  auto j = nlohmann::json::parse(out);
  EXPECT_EQ(j["id"], 5);
  EXPECT_NE(j["error"]["message"].get<std::string>().find("belongs to another user"),
            std::string::npos);
  int status = 0;
  // Waits until the child's 3 s of listening are over, so bytes that come late are counted too.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's listener received the key";
}
