#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "mcp/commands.hpp"
#include "platform/posix/os.hpp"

using namespace zelvo::mcp;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace posix = zelvo::posix;

namespace {

// A page that answers every request with its own request number and the text it received.
class FakePage : public PageHost {
 public:
  enum class Mode { answer, missing, closed, silent, notification, lose_first } mode{Mode::answer};
  std::atomic<int> scripts{0};
  std::weak_ptr<McpServer> server;
  std::mutex lock;
  std::vector<std::string> received;  // message texts as the page saw them

  bool run_in_main(const std::string& script, std::function<void()> no_window) override {
    if (mode == Mode::closed) {
      no_window();
      return true;
    }
    const std::string head = "window.__etMCP ? window.__etMCP(";
    auto comma = script.find(", ", head.size());
    auto tail = script.rfind(") : ");
    std::uint64_t n = std::stoull(script.substr(head.size(), comma - head.size()));
    std::string text =
        nlohmann::json::parse(script.substr(comma + 2, tail - comma - 2)).get<std::string>();
    if (++scripts == 1 && mode == Mode::lose_first) return true;  // the page was loading
    {
      std::lock_guard g{lock};
      received.push_back(text);
    }
    std::thread{[this, n, text] {
      auto srv = server.lock();
      if (!srv || mode == Mode::silent) return;
      if (mode == Mode::missing)
        mcp_reply(*srv, {{"id", n}, {"missing", true}});
      else if (mode == Mode::notification)
        mcp_reply(*srv, {{"id", n}, {"body", nullptr}});
      else
        mcp_reply(*srv, {{"id", n}, {"body", nlohmann::json{{"n", n}, {"text", text}}.dump()}});
    }}.detach();
    return true;
  }
  std::string invoke_expression(std::string_view c, std::string_view a) override {
    return "invoke('" + std::string{c} + "', " + std::string{a} + ")";
  }
};

std::uint16_t free_port() {
  for (;;) {
    std::uint16_t p = static_cast<std::uint16_t>(20000 + std::random_device{}() % 30000);
    auto l = posix::listen_loopback(p);
    if (!l.error) return p;
  }
}

// Sends raw bytes and reads until the server closes; empty when it closed without a word.
std::string raw_exchange(std::uint16_t port, const std::string& request) {
  posix::Socket s = posix::connect_loopback(port, 2000ms);
  if (!s.valid()) return "<no connection>";
  posix::send_all(s, request.data(), request.size());
  std::string got;
  char buf[65536];
  for (;;) {
    long n = posix::recv_some(s, buf, sizeof buf, 20000ms);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

std::string post(std::uint16_t port, const std::string& key, const std::string& body) {
  return raw_exchange(port, "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                            "\r\nAuthorization: Bearer " + key + "\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body);
}

std::string body_of(const std::string& response) {
  auto p = response.find("\r\n\r\n");
  return p == std::string::npos ? "" : response.substr(p + 4);
}

class Endpoint : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zelvo-mcp-srv-XXXXXX";
    root = mkdtemp(tmpl);
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    unsetenv("ET_MCP");
  }
  void TearDown() override {
    if (srv) stop_mcp_server(*srv);
    srv.reset();
    fs::remove_all(root);
  }
  void start(EndpointLimits limits = {}) {
    port = free_port();
    srv = std::make_shared<McpServer>(McpConfig{key, port, true}, page, limits);
    page->server = srv;
    start_mcp_server(srv);
    ASSERT_TRUE(mcp_settings(*srv)["listening"].get<bool>());
  }
  std::string root;
  std::string key = "0123456789abcdef0123456789abcdef";
  std::uint16_t port{0};
  std::shared_ptr<FakePage> page = std::make_shared<FakePage>();
  std::shared_ptr<McpServer> srv;
};

}  // namespace

TEST_F(Endpoint, SameJsonRpcIdFromTwoClientsGetsTwoAnswers) {
  start();
  auto a = std::async(std::launch::async, [&] { return post(port, key, R"({"id":1,"method":"a"})"); });
  auto b = std::async(std::launch::async, [&] { return post(port, key, R"({"id":1,"method":"b"})"); });
  auto ja = nlohmann::json::parse(body_of(a.get())), jb = nlohmann::json::parse(body_of(b.get()));
  EXPECT_NE(ja["n"], jb["n"]);
  EXPECT_EQ(ja["text"], R"({"id":1,"method":"a"})");
  EXPECT_EQ(jb["text"], R"({"id":1,"method":"b"})");
}

TEST_F(Endpoint, MessageTextReachesThePageExactly) {
  start();
  const std::string tricky = "{\"id\":2,\"q\":\"\\\"quote\\\" \\\\ back\\nline ημx </script>\"}";
  auto r = post(port, key, tricky);
  EXPECT_EQ(nlohmann::json::parse(body_of(r))["text"], tricky);
  // An invalid byte arrives as U+FFFD.
  auto bad = post(port, key, "{\"id\":3,\"q\":\"a\xFF\"}");
  EXPECT_EQ(nlohmann::json::parse(body_of(bad))["text"], "{\"id\":3,\"q\":\"a\xEF\xBF\xBD\"}");
  // Request numbers start at 1 and count up.
  EXPECT_EQ(nlohmann::json::parse(body_of(r))["n"], 1);
}

TEST_F(Endpoint, PageWithoutHandlerIsNotReadyAtOnce) {
  page->mode = FakePage::Mode::missing;
  start();
  auto t0 = std::chrono::steady_clock::now();
  auto r = post(port, key, R"({"jsonrpc":"2.0","id":7,"method":"ping"})");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  EXPECT_EQ(r.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(nlohmann::json::parse(body_of(r))["id"], 7);
  EXPECT_EQ(nlohmann::json::parse(body_of(r))["error"]["code"], -32000);
  auto n = post(port, key, R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  EXPECT_EQ(n, "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\nConnection: close\r\n"
               "Retry-After: 1\r\n\r\n");
}

TEST_F(Endpoint, NoMainWindowIsNotReady) {
  page->mode = FakePage::Mode::closed;
  start();
  auto r = post(port, key, R"({"id":"s","method":"ping"})");
  EXPECT_EQ(nlohmann::json::parse(body_of(r))["id"], "s");
}

TEST_F(Endpoint, SilentPageTimesOutAndLateReplyDoesNothing) {
  page->mode = FakePage::Mode::silent;
  EndpointLimits l;
  l.page_wait = 300ms;
  start(l);
  auto r = post(port, key, R"({"id":9,"method":"ping"})");
  EXPECT_EQ(nlohmann::json::parse(body_of(r))["error"]["code"], -32000);
  {
    std::lock_guard g{srv->pending_lock};
    EXPECT_TRUE(srv->pending.empty());
  }
  auto late = mcp_reply(*srv, {{"id", 1}, {"body", "{}"}});
  EXPECT_TRUE(std::holds_alternative<nlohmann::json>(late));
}

TEST_F(Endpoint, ScriptLostWhileLoadingIsHandedOverAgain) {
  page->mode = FakePage::Mode::lose_first;
  EndpointLimits l;
  l.resend_first = 200ms;
  start(l);
  auto t0 = std::chrono::steady_clock::now();
  auto r = post(port, key, R"({"id":1,"method":"ping"})");
  EXPECT_EQ(nlohmann::json::parse(body_of(r))["n"], 1);  // the same request number
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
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
  l.page_wait = 1500ms;
  start(l);
  auto a = std::async(std::launch::async, [&] { return post(port, key, R"({"id":1})"); });
  auto b = std::async(std::launch::async, [&] { return post(port, key, R"({"id":2})"); });
  std::this_thread::sleep_for(300ms);
  auto c = post(port, key, R"({"id":3})");
  EXPECT_EQ(c.substr(0, 32), "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(a.get().substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(b.get().substr(0, 15), "HTTP/1.1 200 OK");
  // A connection thread counts itself out just after its reply is written.
  auto until = std::chrono::steady_clock::now() + 2s;
  while (srv->open_connections() != 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(srv->open_connections(), 0u);
}

TEST_F(Endpoint, SlowClientIsCutAtTheRequestDeadline) {
  EndpointLimits l;
  l.request_deadline = 800ms;
  start(l);
  posix::Socket s = posix::connect_loopback(port, 1000ms);
  auto t0 = std::chrono::steady_clock::now();
  std::string got;
  for (int i = 0; i < 40; ++i) {  // one byte every 100 ms, never a whole head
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
  srv = std::make_shared<McpServer>(McpConfig{key, port, true}, page);
  start_mcp_server(srv);
  auto s = mcp_settings(*srv);
  EXPECT_FALSE(s["listening"].get<bool>());
  EXPECT_EQ(s["error"], "Η θύρα " + std::to_string(port) + " χρησιμοποιείται ήδη (από άλλη εφαρμογή;)");
}

TEST_F(Endpoint, SwitchingOffFreesThePortQuickly) {
  start();
  auto cfg = srv->config_copy();
  cfg.enabled = false;
  srv->set_config(cfg);
  auto t0 = std::chrono::steady_clock::now();
  start_mcp_server(srv);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 400ms);  // one 40 ms pause, with room for a busy machine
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
        c.enabled = (i + t) % 2 == 0;
        srv->set_config(c);
        start_mcp_server(srv);
      }
    });
  for (auto& t : ts) t.join();
  bool listening = mcp_settings(*srv)["listening"].get<bool>();
  bool reachable = posix::connect_loopback(port, 500ms).valid();
  EXPECT_EQ(listening, reachable);
  EXPECT_EQ(listening, srv->config_copy().enabled);
}

TEST_F(Endpoint, ConfigureChecksPortRenewsKeyAndSaves) {
  start();
  ASSERT_FALSE(save_mcp_config(srv->config_copy()));
  auto before = srv->config_copy();
  auto bad = mcp_configure(srv, {{"enabled", true}, {"port", 1023}});
  ASSERT_TRUE(std::holds_alternative<CommandError>(bad));
  EXPECT_EQ(std::get<CommandError>(bad).message, "Θύρα από 1024 έως 65535.");
  EXPECT_EQ(srv->config_copy(), before);
  for (auto args : {nlohmann::json{{"port", 9000}}, nlohmann::json{{"enabled", 1}, {"port", 9000}},
                    nlohmann::json{{"enabled", true}, {"port", "9000"}},
                    nlohmann::json{{"enabled", true}, {"port", 9000}, {"renew", "yes"}}})
    EXPECT_TRUE(std::holds_alternative<CommandError>(mcp_configure(srv, args))) << args;

  std::uint16_t p2 = free_port();
  auto kept = mcp_configure(srv, {{"enabled", true}, {"port", p2}});
  ASSERT_TRUE(std::holds_alternative<nlohmann::json>(kept));
  auto rec = std::get<nlohmann::json>(kept);
  EXPECT_EQ(rec["key"], key);
  EXPECT_EQ(rec["port"], p2);
  EXPECT_TRUE(rec["listening"].get<bool>());
  EXPECT_EQ(rec["name"], "zelvo");
  EXPECT_EQ(rec["exe"], posix::executable_path());
  EXPECT_EQ(load_mcp_config().port, p2);

  auto renewed = std::get<nlohmann::json>(
      mcp_configure(srv, {{"enabled", true}, {"port", p2}, {"renew", true}}));
  EXPECT_NE(renewed["key"], key);
  EXPECT_EQ(renewed["key"].get<std::string>().size(), 32u);
  EXPECT_EQ(load_mcp_config().key, renewed["key"]);
  // The endpoint takes the new key at once.
  EXPECT_EQ(post(p2, key, "{}").substr(0, 12), "HTTP/1.1 401");
  EXPECT_EQ(post(p2, renewed["key"], R"({"id":1})").substr(0, 12), "HTTP/1.1 200");
  // Record keys in alphabetical order, compact.
  EXPECT_EQ(renewed.dump().substr(0, 28), R"({"enabled":true,"error":null)");
}

TEST_F(Endpoint, FailedSaveChangesNothing) {
  start();
  auto before = srv->config_copy();
  std::ofstream{fs::path{root} / "plain"} << "x";
  setenv("XDG_CONFIG_HOME", (fs::path{root} / "plain").c_str(), 1);
  auto r = mcp_configure(srv, {{"enabled", false}, {"port", 9000}, {"renew", true}});
  ASSERT_TRUE(std::holds_alternative<CommandError>(r));
  EXPECT_EQ(std::get<CommandError>(r).message, "Not a directory");
  EXPECT_EQ(srv->config_copy(), before);
  EXPECT_TRUE(mcp_settings(*srv)["listening"].get<bool>());
  EXPECT_EQ(post(port, key, R"({"id":1})").substr(0, 12), "HTTP/1.1 200");
}

TEST_F(Endpoint, UnknownReplyNumberAndBadArguments) {
  start();
  EXPECT_EQ(std::get<nlohmann::json>(mcp_reply(*srv, {{"id", 12345}})), nullptr);
  EXPECT_TRUE(std::holds_alternative<CommandError>(mcp_reply(*srv, {{"id", -1}})));
  EXPECT_TRUE(std::holds_alternative<CommandError>(mcp_reply(*srv, {{"id", 1}, {"body", 5}})));
}

TEST_F(Endpoint, StartUpMakesKeyAndHonoursEtMcpOnlyForOne) {
  std::uint16_t p = free_port();
  ASSERT_FALSE(save_mcp_config({"", p, false}));
  struct Case {
    const char* value;
    bool on;
  } cases[] = {{"1", true}, {"true", false}, {"01", false}, {"1 ", false}, {"", false}};
  std::string first_key;
  for (const auto& c : cases) {
    setenv("ET_MCP", c.value, 1);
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
