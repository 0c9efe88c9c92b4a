#include "server.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>

#include "http.hpp"
#include "jsonrpc.hpp"

namespace zelvo::mcp {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr std::size_t read_chunk = 16384;
constexpr std::size_t head_limit = 8388608;
constexpr std::uint64_t content_limit = 8388608;

// Every connection thread, with its socket, so that a full server can drop the oldest client
// still sending its head and a closing one can end them all. A thread's descriptor is closed
// under the lock, after its entry is gone: a shutdown never reaches a reused descriptor.
class Connections {
 public:
  enum class Admit { yes, busy, closed };

  // Called by the accept thread. A slot is free, or made free by cutting the oldest connection
  // whose head has stalled (it has shown no key yet, and its client has sent nothing for the
  // stall time); else busy. Bytes still waiting unread mean our thread is slow, not the client.
  // A cut connection stops reading and is told the server is busy, as a new one would be: a
  // slow client is refused, never left without an answer.
  Admit admit(const posix::Socket& s, unsigned max, milliseconds stalled, std::uint64_t& id) {
    std::lock_guard g{m_lock};
    if (m_closing) return Admit::closed;
    const auto now = steady_clock::now();
    unsigned slotted = 0;
    Entry* oldest = nullptr;
    for (auto& [n, e] : m_entries) {
      if (!e.slotted) continue;
      ++slotted;
      if (!e.head_done && now - e.since >= stalled && (!oldest || e.since < oldest->since) &&
          !posix::has_unread(e.fd))
        oldest = &e;
    }
    if (slotted >= max) {
      if (!oldest) return Admit::busy;
      posix::shutdown_read(oldest->fd);
      oldest->slotted = false;
      oldest->cut = true;
    }
    id = m_next++;
    m_entries.emplace(id, Entry{s.fd(), now, false, true, false, false, false});
    ++m_threads;
    m_changed.notify_all();
    return Admit::yes;
  }

  // A busy answer that first waits for the client's request: a client that gets its answer
  // before it has written may take the close for a lost connection. False when too many
  // wait already (the answer is then given at once).
  bool admit_refusal(const posix::Socket& s, unsigned max, std::uint64_t& id) {
    std::lock_guard g{m_lock};
    if (m_closing) return false;
    unsigned refusing = 0;
    for (const auto& [n, e] : m_entries) refusing += e.refusing ? 1 : 0;
    if (refusing >= max) return false;
    id = m_next++;
    m_entries.emplace(id, Entry{s.fd(), steady_clock::now(), false, false, false, false, true});
    ++m_threads;
    m_changed.notify_all();
    return true;
  }

  // The thread could not start: forget the entry (its socket is still the caller's).
  void not_started(std::uint64_t id) {
    std::lock_guard g{m_lock};
    m_entries.erase(id);
    --m_threads;
    m_changed.notify_all();
  }

  // Part of the head came: the stall time starts again.
  void head_progress(std::uint64_t id) {
    std::lock_guard g{m_lock};
    if (auto it = m_entries.find(id); it != m_entries.end()) it->second.since = steady_clock::now();
  }

  bool was_cut(std::uint64_t id) const {
    std::lock_guard g{m_lock};
    auto it = m_entries.find(id);
    return it != m_entries.end() && it->second.cut;
  }

  void head_done(std::uint64_t id) {
    std::lock_guard g{m_lock};
    if (auto it = m_entries.find(id); it != m_entries.end()) it->second.head_done = true;
  }

  // The request is read: from now on the connection is answered, even when the server closes.
  void answering(std::uint64_t id) {
    std::lock_guard g{m_lock};
    if (auto it = m_entries.find(id); it != m_entries.end()) it->second.answering = true;
  }

  // The answer is written: what is left (reading the rest) holds no slot.
  void release_slot(std::uint64_t id) {
    std::lock_guard g{m_lock};
    if (auto it = m_entries.find(id); it != m_entries.end()) {
      it->second.slotted = false;
      it->second.answering = false;
      if (m_closing) posix::shutdown_both(it->second.fd);
    }
    m_changed.notify_all();
  }

  void close_socket(std::uint64_t id, posix::Socket& s) {
    std::lock_guard g{m_lock};
    m_entries.erase(id);
    s.close();
    m_changed.notify_all();
  }

  // The very last step of a connection thread.
  void thread_ended() {
    std::lock_guard g{m_lock};
    --m_threads;
    m_changed.notify_all();
  }

  // No more connections. Those still reading see their socket end at once; those being
  // answered (`all`: those too) keep it for their answer.
  void close(bool all) {
    std::lock_guard g{m_lock};
    m_closing = true;
    for (auto& [n, e] : m_entries)
      if (all || !e.answering) posix::shutdown_both(e.fd);
  }

  bool wait_threads_ended(milliseconds timeout) {
    std::unique_lock g{m_lock};
    return m_changed.wait_for(g, timeout, [&] { return m_threads == 0; });
  }

  unsigned slotted() const {
    std::lock_guard g{m_lock};
    return slotted_locked();
  }

  unsigned threads() const {
    std::lock_guard g{m_lock};
    return m_threads;
  }

  bool wait_slotted(unsigned n, milliseconds timeout) const {
    std::unique_lock g{m_lock};
    return m_changed.wait_for(g, timeout, [&] { return slotted_locked() == n; });
  }

 private:
  struct Entry {
    int fd;
    steady_clock::time_point since;
    bool head_done;
    bool slotted;
    bool answering;
    bool cut;       // made room for a newer connection
    bool refusing;  // told the server is busy once its request is in
  };
  unsigned slotted_locked() const {
    unsigned n = 0;
    for (const auto& [id, e] : m_entries) n += e.slotted ? 1 : 0;
    return n;
  }

  mutable std::mutex m_lock;
  mutable std::condition_variable m_changed;
  std::map<std::uint64_t, Entry> m_entries;
  std::uint64_t m_next{1};
  unsigned m_threads{0};
  bool m_closing{false};
};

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
    : m_config{std::move(c)},
      m_connections{std::make_shared<Connections>()},
      m_page{std::move(p)},
      m_limits{l} {}

McpServer::~McpServer() { stop_mcp_server(*this); }

McpConfig McpServer::config_copy() {
  std::lock_guard g{m_config_lock};
  return m_config;
}

void McpServer::set_config(const McpConfig& c) {
  std::lock_guard g{m_config_lock};
  m_config = c;
}

McpStatus McpServer::status_copy() {
  std::lock_guard g{m_status_lock};
  return m_status;
}

void McpServer::set_status(McpStatus s) {
  std::lock_guard g{m_status_lock};
  m_status = std::move(s);
}

unsigned McpServer::open_connections() const { return m_connections->slotted(); }

unsigned McpServer::running_connections() const { return m_connections->threads(); }

bool McpServer::wait_open_connections(unsigned n, milliseconds timeout) const {
  return m_connections->wait_slotted(n, timeout);
}

std::size_t McpServer::pending_replies() {
  std::lock_guard g{m_pending_lock};
  return m_pending.size();
}

namespace {

void send_response(const posix::Socket& s, const HttpResponse& r) {
  std::string out = format_http_response(r);
  posix::send_all(s, out.data(), out.size());
  posix::shutdown_write(s);
}

// Reads briefly what the client still sends, so that closing with unread bytes does not reset
// the connection before the answer is read.
void linger(const posix::Socket& s, milliseconds how_long) {
  const auto until = steady_clock::now() + how_long;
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

// One request on one connection. Returns the answer to write, or none to close without one.
std::optional<HttpResponse> serve(McpServer& srv, Connections& table, std::uint64_t id,
                                  const posix::Socket& sock) {
  const auto deadline = steady_clock::now() + srv.limits().request_deadline;
  std::string buf;
  char chunk[read_chunk];
  auto receive = [&] {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) return false;
    long n =
        posix::recv_some(sock, chunk, sizeof chunk, std::min(left, srv.limits().receive_timeout));
    if (n <= 0) return false;
    buf.append(chunk, static_cast<std::size_t>(n));
    return true;
  };

  // Head: up to the first blank line; each search covers only the new bytes.
  std::size_t searched = 0, end = std::string::npos;
  for (;;) {
    if (buf.size() >= 4) {
      end = buf.find("\r\n\r\n", searched);
      if (end != std::string::npos) break;
      searched = buf.size() - 3;
    }
    if (buf.size() > head_limit) return head_too_large_response();
    if (!receive()) return std::nullopt;
    table.head_progress(id);
  }
  table.head_done(id);

  // Everything that decides the answer is in the head: refuse before reading any body.
  auto parsed = parse_request_head(std::string_view{buf}.substr(0, end));
  if (auto* refused = std::get_if<HttpResponse>(&parsed)) return *refused;
  auto& head = std::get<ParsedHead>(parsed);
  if (head.content_length > content_limit) return std::nullopt;
  McpConfig cfg = srv.config_copy();
  if (auto refused = check_request_head(head.head, cfg.port, cfg.key)) return refused;

  buf.erase(0, end + 4);
  while (buf.size() < head.content_length)
    if (!receive()) return std::nullopt;
  buf.resize(head.content_length);
  table.answering(id);

  std::string text = utf8_lossy(buf);
  MessageShape shape = inspect_message(text);
  if (auto invalid = invalid_request(shape))
    return HttpResponse{200, *invalid, "application/json", {}};
  // A client's answer to a request of ours: the page sends none, so there is nothing to do.
  if (shape.object && !shape.has_method && shape.has_result_or_error)
    return HttpResponse{202, "", std::nullopt, {}};

  RoundTrip result = page_round_trip(srv, text);
  if (auto* t = std::get_if<ReplyText>(&result)) {
    // The page reads the id as a JavaScript number: put back the exact text that was sent.
    bool exact =
        shape.id_kind == MessageShape::Id::string || shape.id_kind == MessageShape::Id::number;
    return HttpResponse{200, exact ? with_id(t->text, shape.id) : t->text, "application/json", {}};
  }
  if (std::holds_alternative<NoContent>(result)) return HttpResponse{202, "", std::nullopt, {}};
  return not_ready_response(text);
}

void handle_mcp_connection(std::shared_ptr<McpServer> srv, std::shared_ptr<Connections> table,
                           std::uint64_t id, posix::Socket sock) {
  // Nothing a client sends may end more than its own connection.
  try {
    posix::set_blocking(sock);
    std::optional<HttpResponse> answer;
    try {
      answer = serve(*srv, *table, id, sock);
    } catch (const std::exception&) {
      answer = bad_request_response("The request could not be read.");
    }
    if (!answer && table->was_cut(id)) answer = busy_response();
    if (answer) send_response(sock, *answer);
    table->release_slot(id);
    if (answer) linger(sock, srv->limits().linger);
  } catch (...) {
  }
  table->close_socket(id, sock);
  srv.reset();  // may be the last owner: the server goes before the thread counts itself out
  table->thread_ended();
}

// The busy answer, once the client's request head is in (or the wait is over).
void refuse_connection(std::shared_ptr<Connections> table, std::uint64_t id, posix::Socket sock,
                       milliseconds wait, milliseconds linger_for) {
  try {
    posix::set_blocking(sock);
    const auto until = steady_clock::now() + wait;
    std::string head;
    char chunk[4096];
    while (head.size() < (1u << 16) && head.find("\r\n\r\n") == std::string::npos) {
      auto left = std::chrono::duration_cast<milliseconds>(until - steady_clock::now());
      if (left.count() <= 0) break;
      long n = posix::recv_some(sock, chunk, sizeof chunk, left);
      if (n <= 0) break;
      head.append(chunk, static_cast<std::size_t>(n));
    }
    send_response(sock, busy_response());
    linger(sock, linger_for);
  } catch (...) {
  }
  table->close_socket(id, sock);
  table->thread_ended();
}

std::string os_message(const posix::OsError& e, std::uint16_t port) {
  if (posix::is_address_in_use(e))
    return "Η θύρα " + std::to_string(port) + " χρησιμοποιείται ήδη (από άλλη εφαρμογή;)";
  return e.message + " (os error " + std::to_string(e.code) + ")";
}

// Takes the accept thread out and waits for it; the thread itself (when the server's last
// owner ends on it) cannot wait for itself and lets go instead.
void join_listener(std::thread& old) {
  if (!old.joinable()) return;
  if (old.get_id() == std::this_thread::get_id())
    old.detach();
  else
    old.join();
}

}  // namespace

// The accept thread holds the server only while it handles one accept, so the server can end
// while it runs; it then sees a new generation, or nothing to lock, and stops.
void run_mcp_listener(std::weak_ptr<McpServer> weak, posix::Socket listener,
                      std::uint64_t generation) {
  for (;;) {
    std::shared_ptr<McpServer> srv = weak.lock();
    if (!srv || srv->m_generation.load() != generation) return;
    posix::Socket client = posix::accept_nowait(listener);
    if (!client.valid()) {
      milliseconds pause = srv->m_limits.accept_pause;
      srv.reset();
      // Wakes at once for a new connection, and at least every pause to see the generation.
      posix::wait_readable(listener, pause);
      continue;
    }
    // A failure here (no memory, no thread) costs this client only, never the accept thread.
    std::uint64_t id = 0;
    auto table = srv->m_connections;
    auto admitted = Connections::Admit::closed;
    try {
      admitted =
          table->admit(client, srv->m_limits.max_connections, srv->m_limits.stalled_head, id);
      std::uint64_t refusal = 0;
      if (admitted == Connections::Admit::busy &&
          table->admit_refusal(client, srv->m_limits.max_refusing, refusal)) {
        try {
          std::thread{
              refuse_connection,   table, refusal, std::move(client), srv->m_limits.refuse_wait,
              srv->m_limits.linger}
              .detach();
        } catch (...) {
          table->not_started(refusal);
        }
        continue;
      }
      if (admitted == Connections::Admit::busy) {
        posix::set_blocking(client);
        send_response(client, busy_response());
        // What has already come is read, so that the close does not reset the answer away.
        posix::drain_nowait(client, 1u << 16);
      }
      if (admitted != Connections::Admit::yes) continue;  // the accept thread never waits
      std::thread{handle_mcp_connection, srv, table, id, std::move(client)}.detach();
    } catch (...) {
      if (admitted == Connections::Admit::yes) table->not_started(id);
    }
  }
}

void stop_mcp_server(McpServer& srv) {
  std::lock_guard restart{srv.m_restart_lock};
  ++srv.m_generation;
  std::thread old;
  {
    std::lock_guard g{srv.m_listener_lock};
    old = std::move(srv.m_listener);
  }
  join_listener(old);
}

void close_mcp_server(McpServer& srv) {
  // A restart already past its check is stopped by the stop below, which waits for it.
  srv.m_closed = true;
  stop_mcp_server(srv);
  auto& table = *srv.m_connections;
  table.close(false);
  {
    std::lock_guard g{srv.m_pending_lock};
    for (auto& [n, channel] : srv.m_pending) channel->send(MissingReply{});
    srv.m_pending.clear();
  }
  // Waiting connections now write the not-ready answer; one whose client does not read it is
  // cut after half the wait.
  if (!table.wait_threads_ended(srv.m_limits.close_wait / 2)) {
    table.close(true);
    table.wait_threads_ended(srv.m_limits.close_wait / 2);
  }
  srv.set_status(Listening{false});
}

void start_mcp_server(const std::shared_ptr<McpServer>& srv) {
  // One lock over the whole restart: two quick toggles can never interleave their binds and
  // statuses, so "listening" always means a live accept thread.
  std::lock_guard restart{srv->m_restart_lock};
  if (srv->m_closed) return;
  std::uint64_t gen = ++srv->m_generation;
  {
    std::thread old;
    {
      std::lock_guard g{srv->m_listener_lock};
      old = std::move(srv->m_listener);
    }
    join_listener(old);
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
  std::lock_guard g{srv->m_listener_lock};
  try {
    srv->m_listener =
        std::thread{run_mcp_listener, std::weak_ptr<McpServer>{srv}, std::move(bound.socket), gen};
  } catch (const std::system_error& e) {
    srv->set_status(Failed{std::string{"the listener could not start: "} + e.what()});
    return;
  }
  srv->set_status(Listening{true});
}

std::string round_trip_script(PageHost& page, std::uint64_t number, std::string_view message) {
  std::string literal;
  try {
    literal = nlohmann::json(std::string{message}).dump();
  } catch (...) {
    literal = "\"\"";
  }
  std::string n = std::to_string(number);
  std::string missing =
      page.invoke_expression("mcp_reply", "{\"id\":" + n + ",\"body\":null,\"missing\":true}");
  return "window.__etMCP ? window.__etMCP(" + n + ", " + literal + ") : " + missing;
}

RoundTrip page_round_trip(McpServer& srv, std::string_view body) {
  std::string message = utf8_lossy(body);
  if (!srv.m_page) return NotReady{};
  std::uint64_t n = srv.m_next_request.fetch_add(1);
  auto channel = std::make_shared<ReplyChannel>();
  {
    std::lock_guard g{srv.m_pending_lock};
    if (srv.m_closed) return NotReady{};
    srv.m_pending[n] = channel;
  }
  std::weak_ptr<McpServer> weak = srv.weak_from_this();
  auto no_window = [weak, n] {
    if (auto s = weak.lock()) deliver_reply(*s, n, MissingReply{});
  };
  if (!srv.m_page->run_in_main(round_trip_script(*srv.m_page, n, message), no_window)) {
    std::lock_guard g{srv.m_pending_lock};
    srv.m_pending.erase(n);
    return NotReady{};
  }
  // A script queued while the page is (re)loading is lost with the old document. The page
  // ignores a number it has seen, so the hand-over is repeated, more and more rarely, until an
  // answer comes or the wait ends.
  const auto deadline = steady_clock::now() + srv.m_limits.page_wait;
  std::optional<McpReply> reply;
  auto pause = srv.m_limits.resend_first;
  for (;;) {
    auto next = std::min(deadline, steady_clock::now() + pause);
    reply = channel->wait_until(next);
    if (reply || next >= deadline) break;
    if (!srv.m_page->run_in_main(round_trip_script(*srv.m_page, n, message), no_window)) break;
    pause = std::min(pause * 2, srv.m_limits.resend_most);
  }
  {
    std::lock_guard g{srv.m_pending_lock};
    srv.m_pending.erase(n);
  }
  if (reply)
    if (auto* b = std::get_if<BodyReply>(&*reply)) {
      if (b->body) return ReplyText{*b->body};
      return NoContent{};
    }
  return NotReady{};
}

void deliver_reply(McpServer& srv, std::uint64_t number, McpReply reply) {
  std::lock_guard g{srv.m_pending_lock};
  auto it = srv.m_pending.find(number);
  if (it == srv.m_pending.end()) return;
  auto channel = std::move(it->second);
  srv.m_pending.erase(it);
  channel->send(std::move(reply));
}

}  // namespace zelvo::mcp
