/*
 * Runs a local HTTP endpoint on a real loopback port and checks what raw clients get back, with a
 * fake page in place of the web view. A request written by post() or raw_exchange() is handed to
 * FakePage::run_in_main as a script holding a request number and the message text, and a separate
 * thread answers through mcp_reply with that number. The client side reads until the server closes
 * the connection, so a response is complete when the helper returns. The fixture owns page and
 * server together. Tests set the page's mode and the limits before start(), because server threads
 * use them from then on.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "config_home.hpp"
#include "mcp/commands.hpp"
#include "platform/posix/os.hpp"

using namespace zelvo::mcp;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace posix = zelvo::posix;

namespace {

// What the page's JavaScript makes of a request's id: a number becomes a double (Infinity, which
// JSON cannot hold, becomes null); strings are written again with their own escapes.
std::string js_reply(const std::string& text) {
  auto msg = nlohmann::json::parse(text, nullptr, false);
  // Stays null when the text holds 1e400: the parse is discarded, neither id branch runs, and the
  // reply is still a normal result, but with a null id.
  nlohmann::json id = nullptr;
  if (msg.is_discarded()) {
    // nlohmann refuses 1e400 where JavaScript reads Infinity.
    if (text.find("1e400") == std::string::npos) return R"({"jsonrpc":"2.0","id":null,"error":{}})";
  } else if (msg["id"].is_number()) {
    // Digits are lost here as in JavaScript: 9007199254740993 is 2^53 + 1 and becomes
    // 9007199254740992. A client that still receives the original digits cannot have got them from
    // the page.
    double d = msg["id"].get<double>();
    id = std::isfinite(d) ? nlohmann::json(d) : nlohmann::json(nullptr);
  } else {
    id = msg["id"];
  }
  // nlohmann sorts object members by name, so the dump starts with "id", then "jsonrpc", then
  // "result", whatever order is written here. IdsComeBackByteForByte compares against that order.
  return nlohmann::json{{"jsonrpc", "2.0"}, {"id", id}, {"result", nlohmann::json::object()}}
      .dump();
}

// A page that answers every request with its own request number and the text it received.
class FakePage : public PageHost {
 public:
  // How the page treats a script. With closed it reports that there is no window, with silent it
  // takes the message and never replies, and with lose_first it drops the first script without
  // recording it. The other modes differ only in the reply they send. The field has no lock, so it
  // is set before the server starts.
  enum class Mode {
    answer,
    missing,
    closed,
    silent,
    notification,
    lose_first,
    js
  } mode{Mode::answer};
  // Counts scripts handed over, including one dropped by lose_first, whereas `received` holds only
  // those the page kept. In closed mode neither changes.
  std::atomic<int> scripts{0};
  // Weak, so that the page does not keep the server alive after the fixture lets go of it. A reply
  // thread that comes too late gets a null pointer and returns.
  std::weak_ptr<McpServer> server;
  std::mutex lock;
  std::vector<std::string> received;  // message texts as the page saw them
  std::condition_variable handed_over;

  // Waits until the page has been handed `n` messages.
  bool wait_received(std::size_t n, std::chrono::milliseconds timeout) {
    // The size is tested under the lock before the first wait, so messages that arrived earlier
    // count too. The result is false if fewer than `n` came in time.
    std::unique_lock g{lock};
    return handed_over.wait_for(g, timeout, [&] { return received.size() >= n; });
  }

  // Takes the script apart again to get the request number and the message. A script starting
  // window.__etMCP ? window.__etMCP(7, "{}") : gives n = 7 and the text {}. It returns before the
  // reply is made, as a real page would answer later; only the no_window callback runs inside the
  // call.
  bool run_in_main(const std::string& script, std::function<void()> no_window) override {
    if (mode == Mode::closed) {
      no_window();
      return true;
    }
    const std::string head = "window.__etMCP ? window.__etMCP(";
    // The number holds no comma, so the first ", " after the head ends it, even when the message
    // has commas of its own.
    auto comma = script.find(", ", head.size());
    // Searched from the end, because the message itself may contain the same characters.
    auto tail = script.rfind(") : ");
    std::uint64_t n = std::stoull(script.substr(head.size(), comma - head.size()));
    // The second argument is a JSON string literal. Parsing it undoes the escaping, so `text` is
    // the message as the page's handler would see it.
    std::string text =
        nlohmann::json::parse(script.substr(comma + 2, tail - comma - 2)).get<std::string>();
    // The increment stands first in the condition so that scripts are counted in every mode that
    // gets here. Returning true reports the script as delivered, which leaves the server to find
    // out by itself that no reply comes.
    if (++scripts == 1 && mode == Mode::lose_first) return true;  // the page was loading
    {
      std::lock_guard g{lock};
      received.push_back(text);
    }
    handed_over.notify_all();
    // The number and text are copied into the thread because it goes on after this call has
    // returned.
    std::thread{[this, n, text] {
      // Holding the shared pointer for the whole thread keeps the server alive until mcp_reply has
      // finished.
      auto srv = server.lock();
      if (!srv || mode == Mode::silent) return;
      if (mode == Mode::missing)
        mcp_reply(*srv, {{"id", n}, {"missing", true}});
      else if (mode == Mode::notification)
        mcp_reply(*srv, {{"id", n}, {"body", nullptr}});
      else if (mode == Mode::js)
        mcp_reply(*srv, {{"id", n}, {"body", js_reply(text)}});
      else
        mcp_reply(*srv, {{"id", n}, {"body", nlohmann::json{{"n", n}, {"text", text}}.dump()}});
    }}.detach();
    return true;
  }
  std::string invoke_expression(std::string_view c, std::string_view a) override {
    return "invoke('" + std::string{c} + "', " + std::string{a} + ")";
  }
};

// Finds a port by trying to listen on random ones until it succeeds. The trial listener goes out
// of scope on return, so that the caller can bind the port itself.
std::uint16_t free_port() {
  for (;;) {
    // The remainder is 0 to 29999, so the port lies between 20000 and 49999 and fits in 16 bits.
    std::uint16_t p = static_cast<std::uint16_t>(20000 + std::random_device{}() % 30000);
    auto l = posix::listen_loopback(p);
    if (!l.error) return p;
  }
}

// Sends raw bytes and reads until the server closes; empty when it closed without a word.
std::string raw_exchange(std::uint16_t port, const std::string& request) {
  posix::Socket s = posix::connect_loopback(port, 2000ms);
  if (!s.valid()) return "<no connection>";
  // The result is not looked at: a server may answer and close before it has read a long request,
  // and then the answer matters more than the failed send.
  posix::send_all(s, request.data(), request.size());
  std::string got;
  char buf[65536];
  for (;;) {
    long n = posix::recv_some(s, buf, sizeof buf, 20000ms);
    // A closed connection and a failed or timed-out read both end the loop, and the bytes received
    // before that are returned.
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// Sends one complete request with the right host, key and length. The length counts bytes, not
// characters, so Greek text is declared correctly.
std::string post(std::uint16_t port, const std::string& key, const std::string& body) {
  return raw_exchange(port, "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nAuthorization: Bearer " + key + "\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body);
}

// Gives an empty string when the response has no blank line. Parsing that as JSON throws, which
// fails the calling test.
std::string body_of(const std::string& response) {
  auto p = response.find("\r\n\r\n");
  return p == std::string::npos ? "" : response.substr(p + 4);
}

// Gives each test its own page, port and server on top of the configuration folder set up by the
// base class. The server is not started in SetUp, so a test can first choose the page's mode and
// the limits, or build the server in another way.
class Endpoint : public ConfigHome {
 protected:
  void SetUp() override {
    ConfigHome::SetUp();
    // A value inherited from the shell that runs the tests would otherwise reach them.
    unsetenv("ET_MCP");
  }
  void TearDown() override {
    // Some tests never fill `srv`. Where there is a server, it is stopped before the base class
    // takes its set-up down, in the reverse order of creation.
    if (srv) stop_mcp_server(*srv);
    srv.reset();
    ConfigHome::TearDown();
  }
  void start(EndpointLimits limits = {}) {
    port = free_port();
    srv = std::make_shared<McpServer>(McpConfig{key, port, true}, page, limits);
    // Set before the server starts listening, since a reply thread that finds no server here drops
    // its answer.
    page->server = srv;
    start_mcp_server(srv);
    // In a helper a failed ASSERT ends only the helper, not the test that called it.
    ASSERT_TRUE(mcp_settings(*srv)["listening"].get<bool>());
  }
  // 32 characters, the same length as a renewed key.
  std::string key = "0123456789abcdef0123456789abcdef";
  std::uint16_t port{0};
  std::shared_ptr<FakePage> page = std::make_shared<FakePage>();
  std::shared_ptr<McpServer> srv;
};

}  // namespace

// Both clients choose id 1, so the id cannot tell their requests apart. Only the server's own
// number, returned by the page as "n", leads each answer to the right connection.
TEST_F(Endpoint, SameJsonRpcIdFromTwoClientsGetsTwoAnswers) {
  start();
  // launch::async gives each client a thread of its own, so the two requests can be under way
  // together.
  auto a =
      std::async(std::launch::async, [&] { return post(port, key, R"({"id":1,"method":"a"})"); });
  auto b =
      std::async(std::launch::async, [&] { return post(port, key, R"({"id":1,"method":"b"})"); });
  auto ja = nlohmann::json::parse(body_of(a.get())), jb = nlohmann::json::parse(body_of(b.get()));
  EXPECT_NE(ja["n"], jb["n"]);
  EXPECT_EQ(ja["text"], R"({"id":1,"method":"a"})");
  EXPECT_EQ(jb["text"], R"({"id":1,"method":"b"})");
}

TEST_F(Endpoint, MessageTextReachesThePageExactly) {
  start();
  // Holds what could break a message placed inside a script: escaped quotes and backslashes, an
  // escaped newline, characters of several bytes and a closing script tag.
  const std::string tricky =
      "{\"id\":2,\"method\":\"echo\",\"q\":\"\\\"quote\\\" \\\\ back\\nline ημx </script>\"}";
  auto r = post(port, key, tricky);
  EXPECT_EQ(nlohmann::json::parse(body_of(r))["text"], tricky);
  // An invalid byte arrives as U+FFFD.
  auto bad = post(port, key, "{\"id\":3,\"method\":\"echo\",\"q\":\"a\xFF\"}");
  EXPECT_EQ(nlohmann::json::parse(body_of(bad))["text"],
            "{\"id\":3,\"method\":\"echo\",\"q\":\"a\xEF\xBF\xBD\"}");
  // Request numbers start at 1 and count up.
  EXPECT_EQ(nlohmann::json::parse(body_of(r))["n"], 1);
}

TEST_F(Endpoint, PageWithoutHandlerIsNotReadyAtOnce) {
  page->mode = FakePage::Mode::missing;
  start();
  auto t0 = std::chrono::steady_clock::now();
  auto r = post(port, key, R"({"jsonrpc":"2.0","id":7,"method":"ping"})");
  // The page's "missing" reply must end the request at once. Waiting for the page until its time
  // limit would take the answer past this bound.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  EXPECT_EQ(r.substr(0, 15), "HTTP/1.1 200 OK");
  // The page sent only its request number and the "missing" flag, so the 7 was read from the
  // client's message by the server.
  EXPECT_EQ(nlohmann::json::parse(body_of(r))["id"], 7);
  EXPECT_EQ(nlohmann::json::parse(body_of(r))["error"]["code"], -32000);
  // Without an id there is no request to attach a JSON-RPC error to, so the sender gets an empty
  // 202 with a Retry-After header instead.
  auto n = post(port, key, R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  EXPECT_EQ(n,
            "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\nConnection: close\r\n"
            "Retry-After: 1\r\n\r\n");
}

// Here run_in_main calls no_window before it returns, on the calling thread. The server must cope
// with the failure arriving inside its own call, and still answers with the client's string id.
TEST_F(Endpoint, NoMainWindowIsNotReady) {
  page->mode = FakePage::Mode::closed;
  start();
  auto r = post(port, key, R"({"id":"s","method":"ping"})");
  EXPECT_EQ(nlohmann::json::parse(body_of(r))["id"], "s");
}

TEST_F(Endpoint, SilentPageTimesOutAndLateReplyDoesNothing) {
  page->mode = FakePage::Mode::silent;
  EndpointLimits l;
  // Short, so that the test sees the time limit pass without a long wait.
  l.page_wait = 300ms;
  start(l);
  auto r = post(port, key, R"({"id":9,"method":"ping"})");
  EXPECT_EQ(nlohmann::json::parse(body_of(r))["error"]["code"], -32000);
  // The request that timed out must leave no entry behind, or entries would pile up with every
  // silent page.
  EXPECT_EQ(srv->pending_replies(), 0u);
  // Number 1 was the request that has just timed out. A real page may still answer it, so this
  // reply gets an ordinary value and not an error.
  auto late = mcp_reply(*srv, {{"id", 1}, {"body", "{}"}});
  EXPECT_TRUE(std::holds_alternative<nlohmann::json>(late));
}

TEST_F(Endpoint, ScriptLostWhileLoadingIsHandedOverAgain) {
  page->mode = FakePage::Mode::lose_first;
  EndpointLimits l;
  // The page drops the first script, so the answer depends on a second one being sent about 200 ms
  // later.
  l.resend_first = 200ms;
  start(l);
  auto t0 = std::chrono::steady_clock::now();
  auto r = post(port, key, R"({"id":1,"method":"ping"})");
  EXPECT_EQ(nlohmann::json::parse(body_of(r))["n"], 1);  // the same request number
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  // One script lost and one answered. Both carried request number 1, so a late answer to either
  // would have matched the same waiting client.
  EXPECT_EQ(page->scripts.load(), 2);
}

TEST_F(Endpoint, NotificationAnsweredWithNoContent) {
  page->mode = FakePage::Mode::notification;
  start();
  EXPECT_EQ(post(port, key, R"({"method":"x"})").substr(0, 21), "HTTP/1.1 202 Accepted");
}

TEST_F(Endpoint, ConnectionsOverTheLimitGet503) {
  page->mode = FakePage::Mode::silent;
  EndpointLimits l;
  l.max_connections = 2;
  // Long enough for the first two clients to keep both slots while the third one is refused.
  l.page_wait = 5000ms;
  start(l);
  auto a = std::async(std::launch::async,
                      [&] { return post(port, key, R"({"id":1,"method":"ping"})"); });
  auto b = std::async(std::launch::async,
                      [&] { return post(port, key, R"({"id":2,"method":"ping"})"); });
  // Without this wait the third client could connect first and take a slot, and one of the others
  // would get the 503.
  ASSERT_TRUE(page->wait_received(2, 10s));  // both wait for the page
  auto c = post(port, key, R"({"id":3,"method":"ping"})");
  EXPECT_EQ(c.substr(0, 32), "HTTP/1.1 503 Service Unavailable");
  // The clients that held the slots are not disturbed by the refusal. Each gets a normal HTTP
  // response once its wait for the page runs out.
  EXPECT_EQ(a.get().substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(b.get().substr(0, 15), "HTTP/1.1 200 OK");
  // A connection gives its slot back as soon as its reply is written.
  EXPECT_TRUE(srv->wait_open_connections(0, 5s));
}

// The client sends a byte about every 100 ms, so a limit on the silence between two reads would
// never cut it. Uncut, the loop would last about 4 s; with a deadline of 800 ms for the whole
// request it must end before 2.5 s.
TEST_F(Endpoint, SlowClientIsCutAtTheRequestDeadline) {
  EndpointLimits l;
  l.request_deadline = 800ms;
  start(l);
  posix::Socket s = posix::connect_loopback(port, 1000ms);
  auto t0 = std::chrono::steady_clock::now();
  std::string got;
  for (int i = 0; i < 40; ++i) {  // one byte every 100 ms, never a whole head
    // The cut shows either as a failed send or as a read of 0 bytes. A read that merely times out
    // keeps the loop going and sets its pace.
    if (!posix::send_all(s, "X", 1)) break;
    char buf[64];
    if (posix::recv_some(s, buf, sizeof buf, 100ms) == 0) break;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2500ms);
}

TEST_F(Endpoint, PortInUseGivesGreekError) {
  port = free_port();
  auto holder = posix::listen_loopback(port);
  ASSERT_FALSE(holder.error);
  // Built by hand, because start() picks another port and asserts that the server listens.
  srv = std::make_shared<McpServer>(McpConfig{key, port, true}, page);
  start_mcp_server(srv);
  auto s = mcp_settings(*srv);
  EXPECT_FALSE(s["listening"].get<bool>());
  EXPECT_EQ(s["error"],
            "Η θύρα " + std::to_string(port) + " χρησιμοποιείται ήδη (από άλλη εφαρμογή;)");
}

TEST_F(Endpoint, SwitchingOffFreesThePortQuickly) {
  start();
  auto cfg = srv->config_copy();
  cfg.enabled = false;
  // This replaces only the stored configuration. The start_mcp_server call that follows acts on
  // it, and with `enabled` false it gives up the port.
  srv->set_config(cfg);
  start_mcp_server(srv);
  EXPECT_FALSE(posix::listen_loopback(port).error);  // free again
  EXPECT_FALSE(mcp_settings(*srv)["listening"].get<bool>());
}

TEST_F(Endpoint, QuickTogglesNeverLeaveAFalseListeningStatus) {
  start();
  std::vector<std::thread> ts;
  for (int t = 0; t < 6; ++t)
    ts.emplace_back([&, t] {
      for (int i = 0; i < 15; ++i) {
        auto c = srv->config_copy();
        // Neighbouring threads are one step out of phase: at i = 0, thread 0 asks for on and
        // thread 1 for off. Reading and writing the configuration are separate calls, so the final
        // state is not predictable.
        c.enabled = (i + t) % 2 == 0;
        srv->set_config(c);
        start_mcp_server(srv);
      }
    });
  for (auto& t : ts) t.join();
  bool listening = mcp_settings(*srv)["listening"].get<bool>();
  bool reachable = posix::connect_loopback(port, 500ms).valid();
  // Whichever toggle came last, the reported status, the real port and the stored setting must
  // agree.
  EXPECT_EQ(listening, reachable);
  EXPECT_EQ(listening, srv->config_copy().enabled);
}

TEST_F(Endpoint, ConfigureChecksPortRenewsKeyAndSaves) {
  start();
  // The result converts to false on success. start() builds its configuration in memory, so this
  // puts it in the file as well.
  ASSERT_FALSE(save_mcp_config(srv->config_copy()));
  auto before = srv->config_copy();
  // One below the lowest port allowed.
  auto bad = mcp_configure(srv, {{"enabled", true}, {"port", 1023}});
  ASSERT_TRUE(std::holds_alternative<CommandError>(bad));
  EXPECT_EQ(std::get<CommandError>(bad).message, "Θύρα από 1024 έως 65535.");
  EXPECT_EQ(srv->config_copy(), before);
  // Each set breaks one rule: `enabled` missing, `enabled` a number, `port` a string, `renew` a
  // string. All four must be refused before anything is applied.
  for (auto args : {nlohmann::json{{"port", 9000}}, nlohmann::json{{"enabled", 1}, {"port", 9000}},
                    nlohmann::json{{"enabled", true}, {"port", "9000"}},
                    nlohmann::json{{"enabled", true}, {"port", 9000}, {"renew", "yes"}}})
    EXPECT_TRUE(std::holds_alternative<CommandError>(mcp_configure(srv, args))) << args;

  std::uint16_t p2 = free_port();
  // Without "renew" the key stays as it is while the port changes.
  auto kept = mcp_configure(srv, {{"enabled", true}, {"port", p2}});
  ASSERT_TRUE(std::holds_alternative<nlohmann::json>(kept));
  auto rec = std::get<nlohmann::json>(kept);
  EXPECT_EQ(rec["key"], key);
  EXPECT_EQ(rec["port"], p2);
  EXPECT_TRUE(rec["listening"].get<bool>());
  EXPECT_EQ(rec["name"], "zelvo");
  EXPECT_EQ(rec["exe"], posix::executable_path());
  // Read back from the file, so this checks what was saved and not just what the running server
  // holds.
  EXPECT_EQ(load_mcp_config().port, p2);

  auto renewed = std::get<nlohmann::json>(
      mcp_configure(srv, {{"enabled", true}, {"port", p2}, {"renew", true}}));
  EXPECT_NE(renewed["key"], key);
  EXPECT_EQ(renewed["key"].get<std::string>().size(), 32u);
  EXPECT_EQ(load_mcp_config().key, renewed["key"]);
  // The endpoint takes the new key at once.
  EXPECT_EQ(post(p2, key, "{}").substr(0, 12), "HTTP/1.1 401");
  EXPECT_EQ(post(p2, renewed["key"], R"({"id":1,"method":"ping"})").substr(0, 12), "HTTP/1.1 200");
  // Record keys in alphabetical order, compact.
  EXPECT_EQ(renewed.dump().substr(0, 28), R"({"enabled":true,"error":null)");
}

TEST_F(Endpoint, FailedSaveChangesNothing) {
  start();
  auto before = srv->config_copy();
  // A plain file where the configuration folder should be makes every path below it fail with "Not
  // a directory".
  std::ofstream{fs::path{root} / "plain"} << "x";
  setenv("XDG_CONFIG_HOME", (fs::path{root} / "plain").c_str(), 1);
  auto r = mcp_configure(srv, {{"enabled", true}, {"port", 9000}, {"renew", true}});
  ASSERT_TRUE(std::holds_alternative<CommandError>(r));
  EXPECT_EQ(std::get<CommandError>(r).message, "Not a directory");
  EXPECT_EQ(srv->config_copy(), before);
  // Neither the new port nor the new key may take effect when the save fails: the server still
  // listens and the old key still opens it on the old port.
  EXPECT_TRUE(mcp_settings(*srv)["listening"].get<bool>());
  EXPECT_EQ(post(port, key, R"({"id":1,"method":"ping"})").substr(0, 12), "HTTP/1.1 200");
}

TEST_F(Endpoint, SwitchingOffWorksEvenWhenTheFileCannotBeSaved) {
  start();
  // Opening a folder for writing fails, so the save cannot succeed.
  fs::create_directories(fs::path{root} / app_identifier / "mcp.json");  // a folder in its place
  // Switching off goes through although the save fails, and the failure is reported in the
  // record's "error" and not as a command error.
  auto r = mcp_configure(srv, {{"enabled", false}, {"port", port}});
  ASSERT_TRUE(std::holds_alternative<nlohmann::json>(r));
  auto rec = std::get<nlohmann::json>(r);
  EXPECT_FALSE(rec["enabled"].get<bool>());
  EXPECT_FALSE(rec["listening"].get<bool>());
  EXPECT_EQ(rec["error"],
            "Ο διακομιστής σταμάτησε, αλλά η ρύθμιση δεν αποθηκεύτηκε: Is a directory");
  EXPECT_FALSE(posix::listen_loopback(port).error);  // nobody listens any more
  EXPECT_EQ(srv->config_copy().key, key);
  // Switching on needs the file: it fails and changes nothing.
  EXPECT_TRUE(std::holds_alternative<CommandError>(
      mcp_configure(srv, {{"enabled", true}, {"port", port}})));
  EXPECT_FALSE(srv->config_copy().enabled);
}

TEST_F(Endpoint, UnknownReplyNumberAndBadArguments) {
  start();
  // A number nobody waits for gives a null value, not an error, since a page may answer after its
  // request has ended.
  EXPECT_EQ(std::get<nlohmann::json>(mcp_reply(*srv, {{"id", 12345}})), nullptr);
  EXPECT_TRUE(std::holds_alternative<CommandError>(mcp_reply(*srv, {{"id", -1}})));
  // A body is a string or null; a number is refused.
  EXPECT_TRUE(std::holds_alternative<CommandError>(mcp_reply(*srv, {{"id", 1}, {"body", 5}})));
}

TEST_F(Endpoint, StartUpMakesKeyAndHonoursEtMcpOnlyForOne) {
  std::uint16_t p = free_port();
  // The file says off, so a server that comes up switched on can only have been told so by the
  // variable.
  ASSERT_FALSE(save_mcp_config({"", p, false}));
  struct Case {
    const char* value;
    bool on;
  } cases[] = {{"1", true}, {"true", false}, {"01", false}, {"1 ", false}, {"", false}};
  std::string first_key;
  for (const auto& c : cases) {
    setenv("ET_MCP", c.value, 1);
    // Each case builds a new server from the same file, as a new start of the program would. It is
    // not kept in `srv`, so the loop stops it itself and the next case finds the port free.
    auto s = setup_mcp_server(page, et_mcp_value_on(std::getenv("ET_MCP")));
    auto rec = mcp_settings(*s);
    EXPECT_EQ(rec["enabled"].get<bool>(), c.on) << c.value;
    EXPECT_EQ(rec["listening"].get<bool>(), c.on) << c.value;
    EXPECT_FALSE(load_mcp_config().enabled);  // the file keeps its own value
    if (first_key.empty()) first_key = rec["key"];
    EXPECT_EQ(rec["key"], first_key);  // made once, then read back
    stop_mcp_server(*s);
  }
  EXPECT_EQ(load_mcp_config().key, first_key);
  unsetenv("ET_MCP");
}

namespace {

// Leaves out the blank line that ends the head. `extra` has to supply it, and a test can leave it
// out to send an unfinished head.
std::string head(std::uint16_t port, const std::string& key, const std::string& extra) {
  return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nAuthorization: Bearer " + key + "\r\n" + extra;
}

// The prefix is 9 characters long and the code is the next three: "HTTP/1.1 503 Service" gives
// 503. Anything else, including an empty response, gives 0.
int status_of(const std::string& response) {
  if (response.compare(0, 9, "HTTP/1.1 ") != 0) return 0;
  return std::stoi(response.substr(9, 3));
}

}  // namespace

// Sends malformed or oversized requests one after another to the same server. After each one an
// ordinary ping must still succeed, so that no request can harm more than its own connection.
TEST_F(Endpoint, HostileRequestsEndOnlyTheirOwnConnection) {
  EndpointLimits l;
  l.request_deadline = 1500ms;  // for the head that never ends
  start(l);
  const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
  const std::string len = "Content-Length: " + std::to_string(ping.size()) + "\r\n";
  const std::string big(65536, 'v'), huge(1 << 20, 'v');
  struct Case {
    const char* name;
    std::string request;
    int status;  // 0: closed without an answer
  } cases[] = {
      {"64 KiB header value", head(port, key, "X-Big: " + big + "\r\n" + len + "\r\n" + ping), 200},
      {"1 MiB header value", head(port, key, "Cookie: " + huge + "\r\n" + len + "\r\n" + ping),
       200},
      {"64 KiB header name", head(port, key, big + ": v\r\n" + len + "\r\n" + ping), 200},
      {"1 MiB header name", head(port, key, huge + ": v\r\n" + len + "\r\n" + ping), 200},
      {"1 MiB header, no key",
       "GET /x HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nCookie: " + huge +
           "\r\n\r\n",
       404},
      {"chunked", head(port, key, "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"),
       411},
      {"chunked and length",
       head(port, key, "Transfer-Encoding: chunked\r\n" + len + "\r\n" + ping), 411},
      {"plus sign length",
       head(port, key, "Content-Length: +" + std::to_string(ping.size()) + "\r\n\r\n" + ping), 200},
      {"length abc", head(port, key, "Content-Length: abc\r\n\r\n" + ping), 200},
      {"length -1", head(port, key, "Content-Length: -1\r\n\r\n" + ping), 200},
      {"two lengths", head(port, key, len + len + "\r\n" + ping), 400},
      {"two hosts", head(port, key, "Host: evil.test\r\n" + len + "\r\n" + ping), 400},
      {"evil host then ours",
       "POST /mcp HTTP/1.1\r\nHost: evil.test\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nAuthorization: Bearer " + key + "\r\n" + len + "\r\n" + ping,
       400},
      {"two origins",
       head(port, key,
            "Origin: http://evil.test\r\nOrigin: http://localhost\r\n" + len + "\r\n" + ping),
       400},
      {"two keys", head(port, key, "Authorization: Bearer x\r\n" + len + "\r\n" + ping), 400},
      {"bad request line", "NONSENSE\r\n\r\n", 400},
      {"head never finished", head(port, key, "X-Slow: 1\r\n"), 0},
      {"head over 8 MiB", head(port, key, "X: " + std::string(8 * 1048576 + 16, 'v')), 431},
  };
  // The case names are also used as data: those starting with "length " get the extra check for an
  // empty message. Renaming a case can therefore switch that check on or off.
  for (const auto& c : cases) {
    // The unfinished head ends by the server's deadline of 1.5 s, well inside the 20 s that
    // raw_exchange waits for data.
    auto got = raw_exchange(port, c.request);
    EXPECT_EQ(status_of(got), c.status) << c.name << ": " << got.substr(0, 200);
    // A length that cannot be read is 0: the page gets an empty message.
    if (std::string{c.name}.rfind("length ", 0) == 0)
      EXPECT_EQ(nlohmann::json::parse(body_of(got))["text"], "") << c.name;
    EXPECT_EQ(status_of(post(port, key, ping)), 200) << "after " << c.name;
  }
}

TEST_F(Endpoint, HeldSocketsGiveWayToARealClient) {
  EndpointLimits l;
  l.max_connections = 4;
  l.stalled_head = 0ms;  // at once, so that the test need not wait for the sockets to stall
  start(l);
  // More sockets than slots, each with half a head and then silence.
  std::vector<posix::Socket> held;
  for (int i = 0; i < 100; ++i) {
    held.push_back(posix::connect_loopback(port, 2000ms));
    ASSERT_TRUE(held.back().valid());
    // The request line is 20 bytes with its line end. No blank line follows, so the server goes on
    // waiting for the rest of the head.
    ASSERT_TRUE(posix::send_all(held.back(), "POST /mcp HTTP/1.1\r\n", 20));
  }
  // All 100 sockets are connected, yet no more than 4 may hold a slot.
  ASSERT_TRUE(srv->wait_open_connections(4, 10s));
  // Held sockets count as stalled once their threads have read what came: until then the
  // client is told the server is busy.
  int status = 0;
  for (auto until = std::chrono::steady_clock::now() + 10s;
       status != 200 && std::chrono::steady_clock::now() < until;)
    status = status_of(post(port, key, R"({"id":1,"method":"ping"})"));
  EXPECT_EQ(status, 200);
  // The first sockets were cut to make room: they are told the server is busy, then the end.
  std::string got;
  char buf[4096];
  for (long n; (n = posix::recv_some(held.front(), buf, sizeof buf, 5000ms)) > 0;)
    got.append(buf, n);
  EXPECT_EQ(status_of(got), 503) << got;
}

TEST_F(Endpoint, ABusyAnswerWaitsForTheClientsRequest) {
  page->mode = FakePage::Mode::silent;  // the one slot stays taken
  EndpointLimits l;
  l.max_connections = 1;
  // Far longer than the test runs, so the refused client cannot be closed because the server got
  // tired of waiting.
  l.refuse_wait = 60000ms;
  start(l);
  auto waiting = std::async(std::launch::async,
                            [&] { return post(port, key, R"({"id":"w","method":"ping"})"); });
  ASSERT_TRUE(page->wait_received(1, 10s));
  // A client that has connected but not yet written is not answered and closed at once.
  posix::Socket late = posix::connect_loopback(port, 2000ms);
  ASSERT_TRUE(late.valid());
  // The refused client holds no slot, so it shows only in the count of running connections: one
  // for the client waiting for the page and one for this socket.
  for (auto until = std::chrono::steady_clock::now() + 10s;
       srv->running_connections() < 2 && std::chrono::steady_clock::now() < until;)
    std::this_thread::yield();
  ASSERT_EQ(srv->running_connections(), 2u);
  // The body {"id":1} is exactly 8 bytes, as the length says.
  const std::string req = head(port, key, "Content-Length: 8\r\n\r\n{\"id\":1}");
  ASSERT_TRUE(posix::send_all(late, req.data(), req.size()));
  std::string got;
  char buf[4096];
  for (long n; (n = posix::recv_some(late, buf, sizeof buf, 5000ms)) > 0;) got.append(buf, n);
  EXPECT_EQ(status_of(got), 503) << got;
  // Ends the first client's wait for the silent page, so that its thread can be joined without
  // sitting out the time limit.
  close_mcp_server(*srv);
  waiting.get();
}

TEST_F(Endpoint, ClientsStillSendingTheirHeadAreNotCut) {
  EndpointLimits l;
  l.max_connections = 2;
  // With so long a limit neither of the two idle sockets counts as stalled, so neither may be cut
  // to make room.
  l.stalled_head = 60000ms;
  start(l);
  posix::Socket a = posix::connect_loopback(port, 2000ms),
                b = posix::connect_loopback(port, 2000ms);
  ASSERT_TRUE(srv->wait_open_connections(2, 10s));
  EXPECT_EQ(status_of(post(port, key, R"({"id":1,"method":"ping"})")), 503);  // busy, not a cut
  const std::string req = head(port, key, "Content-Length: 8\r\n\r\n{\"id\":1}");
  // The third client was refused while this socket kept its slot, so the request it sends only now
  // is still served.
  ASSERT_TRUE(posix::send_all(a, req.data(), req.size()));
  char buf[64];
  EXPECT_GT(posix::recv_some(a, buf, sizeof buf, 5000ms), 0);  // a is answered
}

TEST_F(Endpoint, ALingeringSocketHoldsNoSlot) {
  EndpointLimits l;
  l.max_connections = 1;
  l.linger = 60000ms;  // the server waits for the client's end; the client keeps its socket
  start(l);
  const std::string req = head(port, key, "Content-Length: 8\r\n\r\n{\"id\":1}");
  posix::Socket first = posix::connect_loopback(port, 2000ms);
  ASSERT_TRUE(posix::send_all(first, req.data(), req.size()));
  std::string got;
  char buf[4096];
  // The loop ends when the server has finished sending. The client's socket stays open, which is
  // what keeps the server lingering.
  for (long n; (n = posix::recv_some(first, buf, sizeof buf, 5000ms)) > 0;) got.append(buf, n);
  EXPECT_EQ(status_of(got), 200);
  // The two counts differ on purpose: an open connection holds one of the slots, a running one
  // still has a thread. Here the slot is free while the thread goes on reading.
  ASSERT_TRUE(srv->wait_open_connections(0, 5s));
  EXPECT_EQ(srv->running_connections(), 1u);  // still reading what the first client sends
  EXPECT_EQ(status_of(post(port, key, R"({"id":2,"method":"ping"})")), 200);
}

TEST_F(Endpoint, ClosingEndsEveryConnectionAndWaitsForItsThread) {
  page->mode = FakePage::Mode::silent;  // the page never answers
  start();
  auto waiting = std::async(std::launch::async,
                            [&] { return post(port, key, R"({"id":"w","method":"ping"})"); });
  ASSERT_TRUE(page->wait_received(1, 10s));
  posix::Socket half = posix::connect_loopback(port, 2000ms);
  ASSERT_TRUE(posix::send_all(half, "POST /mcp HTTP/1.1\r\n", 20));
  // One client waits for the page and the other is in the middle of its head, so closing has to
  // end both kinds of wait.
  ASSERT_TRUE(srv->wait_open_connections(2, 10s));
  close_mcp_server(*srv);
  // Checked with no waiting in between: close_mcp_server must not return before the connection
  // threads have ended.
  EXPECT_EQ(srv->running_connections(), 0u);
  auto w = waiting.get();  // the shell's own answer: the page is gone
  EXPECT_EQ(nlohmann::json::parse(body_of(w))["error"]["code"], -32000);
  EXPECT_EQ(nlohmann::json::parse(body_of(w))["id"], "w");
  char c;
  EXPECT_EQ(posix::recv_some(half, &c, 1, 5000ms), 0);
  EXPECT_FALSE(posix::connect_loopback(port, 500ms).valid());
  // Closed for good: a restart binds nothing.
  start_mcp_server(srv);
  EXPECT_FALSE(posix::connect_loopback(port, 500ms).valid());
}

TEST_F(Endpoint, IdsComeBackByteForByte) {
  page->mode = FakePage::Mode::js;
  start();
  // All but the last change when JavaScript reads and writes them: 1.50 becomes 1.5, 1e400 becomes
  // null, and the escapes in the first string are resolved. The last one checks that a plain id is
  // left alone.
  for (const char* id : {"9007199254740993", "123456789012345678901234567890", "1e400", "-0",
                         "1.50", R"("\u00e9\/x")", R"("plain")"}) {
    std::string req = std::string{R"({"jsonrpc":"2.0","id":)"} + id + R"(,"method":"ping"})";
    auto body = body_of(post(port, key, req));
    // The order of the members is that of the page's reply, with only the id put back as the
    // client wrote it.
    EXPECT_EQ(body, std::string{R"({"id":)"} + id + R"(,"jsonrpc":"2.0","result":{}})") << id;
  }
  // Ids JSON-RPC does not allow, and a request without a method, are refused by the shell.
  EXPECT_EQ(nlohmann::json::parse(
                body_of(post(port, key, R"({"id":{},"method":"ping"})")))["error"]["code"],
            -32600);
  // A refused request still gets its own id back when that id is a valid one.
  auto missing = nlohmann::json::parse(body_of(post(port, key, R"({"jsonrpc":"2.0","id":3})")));
  EXPECT_EQ(missing["error"]["message"], "Invalid Request: the member \"method\" is missing");
  EXPECT_EQ(missing["id"], 3);
}
