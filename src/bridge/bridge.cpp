#include "bridge.hpp"

#include <cctype>
#include <csignal>
#include <iostream>
#include <thread>

#include "mcp/config.hpp"
#include "mcp/http.hpp"
#include "platform/posix/os.hpp"

namespace zelvo::bridge {

using std::chrono::steady_clock;

namespace {

const std::string title = mcp::product_title;

std::string not_running_message() {
  return title +
         " is not running with its MCP server on: open the app, then its menu «Βοηθοί AI» → "
         "«Διακομιστής MCP…» and switch it on.";
}

std::string trim(const std::string& s) {
  auto ws = [](unsigned char c) { return std::isspace(c) != 0; };
  std::size_t a = 0, b = s.size();
  while (a < b && ws(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && ws(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// The status code: the head's second field, unsigned 16-bit decimal, one leading "+" allowed.
unsigned parse_status(const std::string& head) {
  std::size_t i = 0;
  auto skip_ws = [&] { while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i]))) ++i; };
  auto skip_field = [&] { while (i < head.size() && !std::isspace(static_cast<unsigned char>(head[i]))) ++i; };
  skip_ws();
  skip_field();
  skip_ws();
  std::size_t start = i;
  skip_field();
  std::string f = head.substr(start, i - start);
  if (!f.empty() && f[0] == '+') f.erase(0, 1);
  if (f.empty() || f.size() > 5) return 0;
  unsigned v = 0;
  for (char c : f) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v > 65535 ? 0 : v;
}

bool has_retry_after(const std::string& head) {
  std::string lower = head;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("\r\nretry-after:") != std::string::npos;
}

void write_line(std::ostream& out, std::string text) {
  for (auto& c : text)
    if (c == '\n') c = ' ';
  out << text << '\n';
  out.flush();
  out.clear();  // write errors are ignored
}

}  // namespace

PostOutcome post_mcp(std::uint16_t port, const std::string& key, const std::string& body,
                     const Timings& t) {
  posix::Socket s = posix::connect_loopback(port, t.connect);
  if (!s.valid()) return Unreachable{};
  // Anyone may listen on a free loopback port: the key goes only to a server of our own user.
  auto owner = posix::loopback_peer_uid(port, posix::local_port(s));
  if (!owner || *owner != posix::current_uid())
    return Failure{title + ": the program listening on 127.0.0.1:" + std::to_string(port) +
                   " belongs to another user; the key was not sent."};
  std::string head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                     "\r\nContent-Type: application/json\r\nAccept: application/json, "
                     "text/event-stream\r\nAuthorization: Bearer " +
                     key + "\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\nConnection: close\r\n\r\n";
  // Something listens: a failed send is not "nothing listens" and starts no second program.
  if (!posix::send_all(s, head.data(), head.size()) ||
      !posix::send_all(s, body.data(), body.size()))
    return Failure{title + ": the connection closed before the request was sent"};

  std::string got;
  char buf[16384];
  for (;;) {
    long n = posix::recv_some(s, buf, sizeof buf, t.receive);
    if (n < 0 && got.empty()) return Failure{title + " did not answer in time"};
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  std::string text = mcp::utf8_lossy(got);
  auto end = text.find("\r\n\r\n");
  if (end == std::string::npos) return Failure{"bad answer"};
  std::string answer_head = text.substr(0, end);
  std::string answer_body = text.substr(end + 4);
  unsigned status = parse_status(answer_head);
  bool later = has_retry_after(answer_head);
  if (status == 200) return Answered{trim(answer_body), later};
  if (status == 202) return Answered{std::nullopt, later};
  return Failure{title + ": HTTP " + std::to_string(status) + " " + trim(answer_body)};
}

std::optional<std::string> jsonrpc_error(const nlohmann::json& msg, const std::string& text) {
  if (!msg.is_object()) return std::nullopt;
  auto id = msg.find("id");
  if (id == msg.end() || id->is_null()) return std::nullopt;
  nlohmann::json e = {{"error", {{"code", -32000}, {"message", text}}},
                      {"id", *id},
                      {"jsonrpc", "2.0"}};
  return e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool launch_program() {
  std::string exe = posix::executable_path();
  if (exe.empty()) return false;
  return posix::spawn_detached(exe, {{"ET_MCP", "1"}});
}

void run_bridge_on(std::istream& in, std::ostream& out, const Launcher& launch,
                   const Timings& t) {
  bool launched = false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (mcp::utf8_lossy(line) != line) break;  // not UTF-8: the input is not ours to read
    std::string msg_text = trim(line);
    if (msg_text.empty()) continue;
    auto msg = nlohmann::json::parse(msg_text, nullptr, false);
    if (msg.is_discarded()) msg = nullptr;

    mcp::McpConfig cfg = mcp::load_mcp_config();
    PostOutcome outcome = post_mcp(cfg.port, cfg.key, msg_text, t);
    if (std::holds_alternative<Unreachable>(outcome) && !launched) {
      launched = true;
      if (launch && launch()) {
        auto deadline = steady_clock::now() + t.launch_wait;
        while (steady_clock::now() < deadline) {
          std::this_thread::sleep_for(t.probe_pause);
          cfg = mcp::load_mcp_config();
          posix::Socket probe = posix::connect_loopback(cfg.port, t.probe_connect);
          if (!probe.valid()) continue;
          probe.close();
          cfg = mcp::load_mcp_config();
          outcome = post_mcp(cfg.port, cfg.key, msg_text, t);
          // The listener is up before the window: while the page is still loading the message
          // never reached it, so it goes again until the page answers or time runs out.
          auto* a = std::get_if<Answered>(&outcome);
          if (!a || !a->not_ready) break;
        }
      }
    }

    std::optional<std::string> text;
    if (auto* a = std::get_if<Answered>(&outcome))
      text = a->body;
    else if (std::holds_alternative<Unreachable>(outcome))
      text = jsonrpc_error(msg, not_running_message());
    else
      text = jsonrpc_error(msg, std::get<Failure>(outcome).message);
    if (text) write_line(out, *text);
  }
}

void run_bridge() {
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);
  run_bridge_on(std::cin, std::cout, launch_program);
}

}  // namespace zelvo::bridge
