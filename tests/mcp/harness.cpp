// Stand-in for the program around the assistant server: the real settings, endpoint and round
// trip, with a small page of its own that answers a few JSON-RPC methods from another thread.
// Prints "listening <port>" (or "failed <message>") once, then serves until stdin closes;
// the lines "off" and "on" switch the listener (bench/mcp/endpoint.py times them).
//
// HARNESS_PAGE selects the page: "answer" (default), "missing" (no window.__etMCP),
// "closed" (no main window), "silent" (never answers).
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "mcp/commands.hpp"

using namespace zelvo::mcp;

namespace {

class HarnessPage : public PageHost {
 public:
  explicit HarnessPage(std::string mode) : m_mode{std::move(mode)} {}
  std::weak_ptr<McpServer> server;

  bool run_in_main(const std::string& script, std::function<void()> no_window) override {
    if (m_mode == "closed") {
      no_window();
      return true;
    }
    // window.__etMCP ? window.__etMCP(N, "literal") : <missing call>
    const std::string head = "window.__etMCP ? window.__etMCP(";
    if (script.compare(0, head.size(), head) != 0) return false;
    auto comma = script.find(", ", head.size());
    auto tail = script.rfind(") : ");
    if (comma == std::string::npos || tail == std::string::npos || tail < comma) return false;
    std::uint64_t n = std::stoull(script.substr(head.size(), comma - head.size()));
    std::string literal = script.substr(comma + 2, tail - comma - 2);
    std::thread{[this, n, literal] { answer(n, literal); }}.detach();
    return true;
  }
  std::string invoke_expression(std::string_view command, std::string_view args) override {
    return "invoke(" + nlohmann::json(std::string{command}).dump() + ", " + std::string{args} + ")";
  }

 private:
  void answer(std::uint64_t n, const std::string& literal) {
    auto srv = server.lock();
    if (!srv || m_mode == "silent") return;
    if (m_mode == "missing") {
      mcp_reply(*srv, {{"id", n}, {"body", nullptr}, {"missing", true}});
      return;
    }
    std::string text = nlohmann::json::parse(literal).get<std::string>();
    auto msg = nlohmann::json::parse(text, nullptr, false);
    nlohmann::json body = nullptr;
    if (msg.is_discarded()) {
      body = nlohmann::json{{"jsonrpc", "2.0"},
                            {"id", nullptr},
                            {"error", {{"code", -32700}, {"message", "Parse error"}}}}
                 .dump();
    } else if (msg.is_object() && msg.contains("id")) {
      std::string method = msg.value("method", "");
      nlohmann::json result;
      if (method == "ping") {
        result = nlohmann::json::object();
      } else if (method == "echo") {
        // The text exactly as the page received it.
        result = {{"text", text}};
      } else if (method == "slow") {
        std::this_thread::sleep_for(std::chrono::milliseconds(msg["params"].value("ms", 100)));
        result = nlohmann::json::object();
      } else {
        body = nlohmann::json{{"jsonrpc", "2.0"},
                              {"id", msg["id"]},
                              {"error",
                               {{"code", -32601}, {"message", "Method not found: " + method}}}}
                   .dump();
      }
      if (body.is_null())
        body = nlohmann::json{{"jsonrpc", "2.0"}, {"id", msg["id"]}, {"result", result}}.dump();
    }
    mcp_reply(*srv, {{"id", n}, {"body", body}});
  }
  std::string m_mode;
};

}  // namespace

int main() {
  const char* mode = std::getenv("HARNESS_PAGE");
  auto page = std::make_shared<HarnessPage>(mode ? mode : "answer");
  auto srv = setup_mcp_server(page, et_mcp_value_on(std::getenv("ET_MCP")));
  page->server = srv;
  auto s = mcp_settings(*srv);
  if (s["listening"].get<bool>())
    std::cout << "listening " << s["port"] << std::endl;
  else
    std::cout << "failed " << (s["error"].is_string() ? s["error"].get<std::string>() : "off")
              << std::endl;
  // "off" and "on" switch the listener and print how long the restart took, in microseconds.
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line != "off" && line != "on") continue;
    auto c = srv->config_copy();
    c.enabled = line == "on";
    srv->set_config(c);
    auto t0 = std::chrono::steady_clock::now();
    start_mcp_server(srv);
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - t0);
    std::cout << line << " " << us.count() << std::endl;
  }
  close_mcp_server(*srv);
  return 0;
}
