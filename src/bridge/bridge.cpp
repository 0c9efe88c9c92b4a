#include "bridge.hpp"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <iostream>
#include <thread>

#include "mcp/config.hpp"
#include "mcp/http.hpp"
#include "mcp/jsonrpc.hpp"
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
  auto skip_ws = [&] {
    while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i]))) ++i;
  };
  auto skip_field = [&] {
    while (i < head.size() && !std::isspace(static_cast<unsigned char>(head[i]))) ++i;
  };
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

// The Retry-After header's seconds; none without one (or with a date instead).
std::optional<int> retry_after(const std::string& head) {
  std::string lower = head;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto at = lower.find("\r\nretry-after:");
  if (at == std::string::npos) return std::nullopt;
  std::size_t i = at + 14;
  while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t')) ++i;
  int seconds = 0, digits = 0;
  while (i < lower.size() && std::isdigit(static_cast<unsigned char>(lower[i])) && digits < 6)
    seconds = seconds * 10 + (lower[i++] - '0'), ++digits;
  if (digits == 0) return std::nullopt;
  return seconds;
}

// The timings of one post whose answer is wanted before `deadline` (a second at least).
Timings until(const Timings& t, steady_clock::time_point deadline) {
  Timings bounded = t;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
  bounded.receive = std::clamp(left, std::chrono::milliseconds{1000}, t.receive);
  return bounded;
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
                       " belongs to another user; the key was not sent.",
                   {}};
  std::string head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                     "\r\nContent-Type: application/json\r\nAccept: application/json, "
                     "text/event-stream\r\nAuthorization: Bearer " +
                     key + "\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\nConnection: close\r\n\r\n";
  // Something listens: a failed send is not "nothing listens" and starts no second program.
  // The endpoint may have answered before it read everything (a busy one does): read that.
  bool sent =
      posix::send_all(s, head.data(), head.size()) && posix::send_all(s, body.data(), body.size());

  std::string got;
  char buf[16384];
  for (;;) {
    long n = posix::recv_some(s, buf, sizeof buf, sent ? t.receive : t.connect);
    if (n < 0 && got.empty()) {
      if (!sent) return Failure{title + ": the connection closed before the request was sent", {}};
      return Failure{title + " did not answer in time", {}};
    }
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  if (got.empty() && !sent)
    return Failure{title + ": the connection closed before the request was sent", {}};
  std::string text = mcp::utf8_lossy(got);
  auto end = text.find("\r\n\r\n");
  if (end == std::string::npos) return Failure{"bad answer", {}};
  std::string answer_head = text.substr(0, end);
  std::string answer_body = text.substr(end + 4);
  unsigned status = parse_status(answer_head);
  auto later = retry_after(answer_head);
  if (status == 200) return Answered{trim(answer_body), later.has_value()};
  if (status == 202) return Answered{std::nullopt, later.has_value()};
  return Failure{title + ": HTTP " + std::to_string(status) + " " + trim(answer_body),
                 status == 503 ? later : std::nullopt};
}

std::optional<std::string> jsonrpc_error(std::string_view message, const std::string& text) {
  mcp::MessageShape m = mcp::inspect_message(message);
  if (!m.object || m.id_kind == mcp::MessageShape::Id::none ||
      m.id_kind == mcp::MessageShape::Id::null)
    return std::nullopt;
  nlohmann::json e = {{"code", -32000}, {"message", text}};
  return R"({"error":)" + e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         R"(,"id":)" + m.id + R"(,"jsonrpc":"2.0"})";
}

std::optional<Launched> launch_program() {
  std::string exe = posix::executable_path();
  if (exe.empty()) return std::nullopt;
  auto pid = posix::spawn_detached(exe, {{"ET_MCP", "1"}});
  if (!pid) return std::nullopt;
  int child = *pid;
  return Launched{[child] { return posix::child_ended(child); }};
}

namespace {

// Starts the program and posts again once it listens and its page answers; Unreachable when it
// never comes up, or ends first (no display, say), which is noticed at once.
PostOutcome launch_and_post(const std::string& msg_text, const Launcher& launch, const Timings& t,
                            std::optional<Launched>& started) {
  started = launch ? launch() : std::nullopt;
  if (!started) return Unreachable{};
  PostOutcome outcome = Unreachable{};
  const auto deadline = steady_clock::now() + t.launch_wait;
  while (steady_clock::now() < deadline) {
    if (started->ended && started->ended()) {
      // It may have handed over to a program that was starting at the same moment.
      mcp::McpConfig cfg = mcp::load_mcp_config();
      return post_mcp(cfg.port, cfg.key, msg_text, until(t, deadline));
    }
    std::this_thread::sleep_for(t.probe_pause);
    mcp::McpConfig cfg = mcp::load_mcp_config();
    posix::Socket probe = posix::connect_loopback(cfg.port, t.probe_connect);
    if (!probe.valid()) continue;
    probe.close();
    cfg = mcp::load_mcp_config();
    outcome = post_mcp(cfg.port, cfg.key, msg_text, until(t, deadline));
    // The listener is up before the window: while the page is still loading the message
    // never reached it, so it goes again until the page answers or time runs out.
    auto* a = std::get_if<Answered>(&outcome);
    if (!a || !a->not_ready) break;
  }
  return outcome;
}

}  // namespace

void run_bridge_on(std::istream& in, std::ostream& out, const Launcher& launch, const Timings& t) {
  bool launched = false;
  std::optional<Launched> started;
  std::string line;
  while (std::getline(in, line)) {
    // The program started for this session is reaped once it ends, not left a zombie.
    if (started && started->ended && started->ended()) started.reset();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (mcp::utf8_lossy(line) != line) break;  // not UTF-8: the input is not ours to read
    std::string msg_text = trim(line);
    if (msg_text.empty()) continue;

    mcp::McpConfig cfg = mcp::load_mcp_config();
    PostOutcome outcome = post_mcp(cfg.port, cfg.key, msg_text, t);
    if (std::holds_alternative<Unreachable>(outcome) && !launched) {
      launched = true;
      outcome = launch_and_post(msg_text, launch, t, started);
    }
    // A busy endpoint says when to come back: try again within the bound, then pass it on.
    const auto busy_until = steady_clock::now() + t.busy_wait;
    for (;;) {
      auto* f = std::get_if<Failure>(&outcome);
      if (!f || !f->retry_after) break;
      auto pause =
          std::min<std::chrono::milliseconds>(std::chrono::seconds{*f->retry_after}, t.retry_most);
      pause = std::max(pause, std::chrono::milliseconds{100});
      if (steady_clock::now() + pause >= busy_until) break;
      std::this_thread::sleep_for(pause);
      cfg = mcp::load_mcp_config();
      outcome = post_mcp(cfg.port, cfg.key, msg_text, until(t, busy_until));
    }

    std::optional<std::string> text;
    if (auto* a = std::get_if<Answered>(&outcome))
      text = a->body;
    else if (std::holds_alternative<Unreachable>(outcome))
      text = jsonrpc_error(msg_text, not_running_message());
    else
      text = jsonrpc_error(msg_text, std::get<Failure>(outcome).message);
    if (text) write_line(out, *text);
  }
}

void run_bridge() {
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);
  run_bridge_on(std::cin, std::cout, launch_program);
}

}  // namespace zelvo::bridge
