#include "server.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <nlohmann/json.hpp>

#include <cstdlib>

#include "http.hpp"
#include "platform/posix/os.hpp"

namespace zelvo::mcp {

namespace http = boost::beast::http;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr std::size_t read_chunk = 16384;
constexpr std::uint32_t head_limit = 8388608;
constexpr std::uint64_t content_limit = 8388608;

void ReplyChannel::send(McpReply reply) {
  {
    std::lock_guard g{m_lock};
    if (m_reply) return;  // one message only
    m_reply = std::move(reply);
  }
  m_cv.notify_all();
}

std::optional<McpReply> ReplyChannel::wait_until(steady_clock::time_point deadline) {
  std::unique_lock g{m_lock};
  m_cv.wait_until(g, deadline, [&] { return m_reply.has_value(); });
  return m_reply;
}

McpServer::McpServer(McpConfig c, std::shared_ptr<PageHost> p, EndpointLimits l)
    : config{std::move(c)}, page{std::move(p)}, limits{l} {}

McpServer::~McpServer() { stop_mcp_server(*this); }

McpConfig McpServer::config_copy() {
  std::lock_guard g{config_lock};
  return config;
}

void McpServer::set_config(const McpConfig& c) {
  std::lock_guard g{config_lock};
  config = c;
}

McpStatus McpServer::status_copy() {
  std::lock_guard g{status_lock};
  return status;
}

void McpServer::set_status(McpStatus s) {
  std::lock_guard g{status_lock};
  status = std::move(s);
}

namespace {

// Writes the answer, ends our side and reads briefly what the client still sends, so that
// closing with unread bytes does not reset the connection before the answer is read.
void write_response(const posix::Socket& s, const HttpResponse& r, bool linger = true) {
  std::string out = format_http_response(r);
  posix::send_all(s, out.data(), out.size());
  posix::shutdown_write(s);
  if (!linger) return;
  const auto until = steady_clock::now() + milliseconds(250);
  std::size_t drained = 0;
  char sink[16384];
  while (drained < (1u << 20)) {
    auto left = std::chrono::duration_cast<milliseconds>(until - steady_clock::now());
    if (left.count() <= 0) break;
    long n = posix::recv_some(s, sink, sizeof sink, left);
    if (n <= 0) break;
    drained += static_cast<std::size_t>(n);
  }
}

// The last value of a header (a later line replaces an earlier one).
std::optional<std::string> last_field(const http::request<http::string_body>& req,
                                      http::field name) {
  std::optional<std::string> v;
  auto range = req.equal_range(name);
  for (auto it = range.first; it != range.second; ++it) v = std::string{it->value()};
  return v;
}

struct ConnectionCount {
  std::atomic<unsigned>& n;
  ~ConnectionCount() { --n; }
};

void handle_mcp_connection(std::shared_ptr<McpServer> srv, posix::Socket sock) {
  ConnectionCount counted{srv->connections};
  posix::set_blocking(sock);
  const auto deadline = steady_clock::now() + srv->limits.request_deadline;

  http::request_parser<http::string_body> parser;
  parser.header_limit(head_limit);
  parser.body_limit(content_limit);
  std::string buf;
  char chunk[read_chunk];

  auto receive = [&] {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) return false;
    long n = posix::recv_some(sock, chunk, sizeof chunk, std::min(left, srv->limits.receive_timeout));
    if (n <= 0) return false;
    buf.append(chunk, static_cast<std::size_t>(n));
    return true;
  };
  // Feeds what is buffered; false on a parse error. The parser remembers how far it looked,
  // so the search for the end of the head only covers new bytes.
  auto feed = [&] {
    while (!buf.empty()) {
      boost::beast::error_code ec;
      std::size_t used = parser.put(boost::asio::buffer(buf.data(), buf.size()), ec);
      buf.erase(0, used);
      if (ec == http::error::need_more) return true;
      if (ec) return false;
      if (parser.is_header_done() || used == 0) return true;
    }
    return true;
  };

  while (!parser.is_header_done()) {
    if (!feed()) return;
    if (parser.is_header_done()) break;
    if (!receive()) return;
  }

  // Everything that decides the answer is in the head: refuse before reading any body.
  const auto& req = parser.get();
  RequestHead head;
  head.method = std::string{req.method_string()};
  head.target = std::string{req.target()};
  head.origin = last_field(req, http::field::origin);
  head.host = last_field(req, http::field::host);
  head.authorization = last_field(req, http::field::authorization);
  McpConfig cfg = srv->config_copy();
  if (auto refused = check_request_head(head, cfg.port, cfg.key)) {
    write_response(sock, *refused);
    return;
  }

  while (!parser.is_done()) {
    if (!feed()) return;
    if (parser.is_done()) break;
    if (!receive()) return;
  }
  std::string body = std::move(parser.get().body());

  RoundTrip result = page_round_trip(*srv, body);
  if (auto* t = std::get_if<ReplyText>(&result))
    write_response(sock, {200, t->text, "application/json", {}});
  else if (std::holds_alternative<NoContent>(result))
    write_response(sock, {202, "", std::nullopt, {}});
  else
    write_response(sock, not_ready_response(utf8_lossy(body)));
}

void run_mcp_listener(McpServer* srv, posix::Socket listener, std::uint64_t generation) {
  while (srv->generation.load() == generation) {
    posix::Socket client = posix::accept_nowait(listener);
    if (!client.valid()) {
      // Wakes at once for a new connection, and at least every pause to see the generation.
      posix::wait_readable(listener, srv->limits.accept_pause);
      continue;
    }
    if (srv->connections.load() >= srv->limits.max_connections) {
      posix::set_blocking(client);
      write_response(client, busy_response(), false);  // the accept thread never waits
      continue;
    }
    ++srv->connections;
    try {
      std::thread{handle_mcp_connection, srv->shared_from_this(), std::move(client)}.detach();
    } catch (const std::system_error&) {
      --srv->connections;
      // The socket went into the failed thread's arguments only if it started; the refusal
      // is best effort.
    }
  }
}

std::string os_message(const posix::OsError& e, std::uint16_t port) {
  if (posix::is_address_in_use(e))
    return "Η θύρα " + std::to_string(port) + " χρησιμοποιείται ήδη (από άλλη εφαρμογή;)";
  return e.message + " (os error " + std::to_string(e.code) + ")";
}

}  // namespace

void stop_mcp_server(McpServer& srv) {
  std::lock_guard restart{srv.restart_lock};
  ++srv.generation;
  std::thread old;
  {
    std::lock_guard g{srv.listener_lock};
    old = std::move(srv.listener);
  }
  if (old.joinable()) old.join();
}

void start_mcp_server(const std::shared_ptr<McpServer>& srv) {
  // One lock over the whole restart: two quick toggles can never interleave their binds and
  // statuses, so "listening" always means a live accept thread.
  std::lock_guard restart{srv->restart_lock};
  std::uint64_t gen = ++srv->generation;
  {
    std::thread old;
    {
      std::lock_guard g{srv->listener_lock};
      old = std::move(srv->listener);
    }
    if (old.joinable()) old.join();
  }
  McpConfig cfg = srv->config_copy();
  if (!cfg.enabled) {
    srv->set_status(Listening{false});
    return;
  }
  posix::ListenResult bound = posix::listen_loopback(cfg.port);
  if (bound.error) {
    srv->set_status(Failed{os_message(*bound.error, cfg.port)});
    return;
  }
  srv->set_status(Listening{true});
  std::lock_guard g{srv->listener_lock};
  try {
    srv->listener = std::thread{run_mcp_listener, srv.get(), std::move(bound.socket), gen};
  } catch (const std::system_error&) {
    std::abort();  // no accept thread while the status says listening: a broken invariant
  }
}

std::string round_trip_script(PageHost& page, std::uint64_t number, std::string_view message) {
  std::string literal;
  try {
    literal = nlohmann::json(std::string{message}).dump();
  } catch (...) {
    literal = "\"\"";
  }
  std::string n = std::to_string(number);
  std::string missing = page.invoke_expression(
      "mcp_reply", "{\"id\":" + n + ",\"body\":null,\"missing\":true}");
  return "window.__etMCP ? window.__etMCP(" + n + ", " + literal + ") : " + missing;
}

RoundTrip page_round_trip(McpServer& srv, std::string_view body) {
  std::string message = utf8_lossy(body);
  if (!srv.page) return NotReady{};
  std::uint64_t n = srv.next_request.fetch_add(1);
  auto channel = std::make_shared<ReplyChannel>();
  {
    std::lock_guard g{srv.pending_lock};
    srv.pending[n] = channel;
  }
  std::weak_ptr<McpServer> weak = srv.weak_from_this();
  auto no_window = [weak, n] {
    if (auto s = weak.lock()) deliver_reply(*s, n, MissingReply{});
  };
  if (!srv.page->run_in_main(round_trip_script(*srv.page, n, message), no_window)) {
    std::lock_guard g{srv.pending_lock};
    srv.pending.erase(n);
    return NotReady{};
  }
  // A script queued while the page is (re)loading is lost with the old document. The page
  // ignores a number it has seen, so the hand-over is repeated, more and more rarely, until an
  // answer comes or the wait ends.
  const auto deadline = steady_clock::now() + srv.limits.page_wait;
  std::optional<McpReply> reply;
  auto pause = srv.limits.resend_first;
  for (;;) {
    auto next = std::min(deadline, steady_clock::now() + pause);
    reply = channel->wait_until(next);
    if (reply || next >= deadline) break;
    if (!srv.page->run_in_main(round_trip_script(*srv.page, n, message), no_window)) break;
    pause = std::min(pause * 2, srv.limits.resend_most);
  }
  {
    std::lock_guard g{srv.pending_lock};
    srv.pending.erase(n);
  }
  if (reply)
    if (auto* b = std::get_if<BodyReply>(&*reply)) {
      if (b->body) return ReplyText{*b->body};
      return NoContent{};
    }
  return NotReady{};
}

void deliver_reply(McpServer& srv, std::uint64_t number, McpReply reply) {
  std::lock_guard g{srv.pending_lock};
  auto it = srv.pending.find(number);
  if (it == srv.pending.end()) return;
  auto channel = std::move(it->second);
  srv.pending.erase(it);
  channel->send(std::move(reply));
}

}  // namespace zelvo::mcp
