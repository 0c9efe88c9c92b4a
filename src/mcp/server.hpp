// The local assistant endpoint: shared server state, the listener on 127.0.0.1, one thread per
// connection, and the round trip of each message through the page.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "config.hpp"
#include "platform/posix/os.hpp"

namespace zelvo::mcp {

struct Listening {
  bool on{false};
};
struct Failed {
  std::string message;
};
using McpStatus = std::variant<Listening, Failed>;

// The one message on a reply channel: the page's answer (none for a notification), or the page
// had no window.__etMCP.
struct BodyReply {
  std::optional<std::string> body;
};
struct MissingReply {};
using McpReply = std::variant<BodyReply, MissingReply>;

// Carries at most one McpReply from mcp_reply to the waiting connection thread.
class ReplyChannel {
 public:
  void send(McpReply reply);
  std::optional<McpReply> wait_until(std::chrono::steady_clock::time_point deadline);

 private:
  std::mutex m_lock;
  std::condition_variable m_cv;
  std::optional<McpReply> m_reply;
};
using PendingReplies = std::map<std::uint64_t, std::shared_ptr<ReplyChannel>>;

// What the endpoint needs of the shell. Both calls may come from any thread.
class PageHost {
 public:
  virtual ~PageHost() = default;
  // Queues the script for the main window's page; false when it could not be queued. When it
  // turns out that there is no main window, `no_window` is called instead (on any thread).
  virtual bool run_in_main(const std::string& script, std::function<void()> no_window) = 0;
  // A JavaScript expression that invokes the page command `command` with the JSON `args`.
  virtual std::string invoke_expression(std::string_view command, std::string_view args) = 0;
};

// The page round trip of one POST body.
struct ReplyText {
  std::string text;
};
struct NoContent {};
struct NotReady {};
using RoundTrip = std::variant<ReplyText, NoContent, NotReady>;

struct EndpointLimits {
  unsigned max_connections{32};  // slots; when all are taken the oldest stalled head goes
  std::chrono::milliseconds stalled_head{1000};  // a head unfinished this long is stalled
  unsigned max_refusing{64};  // busy answers that wait for their request before they are sent
  std::chrono::milliseconds refuse_wait{1000};        // how long such an answer waits
  std::chrono::milliseconds receive_timeout{15000};   // per receive
  std::chrono::milliseconds request_deadline{30000};  // whole head and body
  std::chrono::milliseconds page_wait{180000};
  std::chrono::milliseconds resend_first{1000};  // hand-over repeated after 1, 2, 4 ... s
  std::chrono::milliseconds resend_most{15000};
  std::chrono::milliseconds accept_pause{40};
  std::chrono::milliseconds linger{250};       // reading what the client still sends, unslotted
  std::chrono::milliseconds close_wait{5000};  // for connection threads when the server closes
};

class Connections;

class McpServer : public std::enable_shared_from_this<McpServer> {
 public:
  McpServer(McpConfig config, std::shared_ptr<PageHost> page, EndpointLimits limits = {});
  ~McpServer();
  McpServer(const McpServer&) = delete;
  McpServer& operator=(const McpServer&) = delete;

  McpConfig config_copy();
  void set_config(const McpConfig& c);
  McpStatus status_copy();
  void set_status(McpStatus s);
  const EndpointLimits& limits() const { return m_limits; }
  PageHost* page() const { return m_page.get(); }

  // Serialises mcp_configure's read-change-save of the settings.
  std::unique_lock<std::mutex> configuring() { return std::unique_lock{m_configure_lock}; }

  // Connections holding a slot (reading their request or waiting for the page).
  unsigned open_connections() const;
  // Connection threads still running, lingering ones included.
  unsigned running_connections() const;
  // Waits until exactly `n` connections hold a slot; false when the time ran out first.
  bool wait_open_connections(unsigned n, std::chrono::milliseconds timeout) const;
  std::size_t pending_replies();

 private:
  friend void start_mcp_server(const std::shared_ptr<McpServer>& server);
  friend void stop_mcp_server(McpServer& server);
  friend void close_mcp_server(McpServer& server);
  friend RoundTrip page_round_trip(McpServer& server, std::string_view body);
  friend void deliver_reply(McpServer& server, std::uint64_t number, McpReply reply);
  friend void run_mcp_listener(std::weak_ptr<McpServer> server, posix::Socket listener,
                               std::uint64_t generation);

  std::mutex m_status_lock;
  McpStatus m_status{Listening{false}};
  std::mutex m_listener_lock;
  std::thread m_listener;
  std::mutex m_config_lock;
  McpConfig m_config;
  std::atomic<std::uint64_t> m_generation{0};
  std::mutex m_pending_lock;
  PendingReplies m_pending;
  std::atomic<bool> m_closed{false};  // for good: no new listener, no new wait for the page
  std::atomic<std::uint64_t> m_next_request{1};
  // One restart at a time, from the generation bump to the recorded status.
  std::mutex m_restart_lock;
  std::mutex m_configure_lock;
  std::shared_ptr<Connections> m_connections;
  std::shared_ptr<PageHost> m_page;
  EndpointLimits m_limits;
};

// (Re)starts or stops the listener according to config; the outcome goes into status.
void start_mcp_server(const std::shared_ptr<McpServer>& server);
// Stops the accept thread and waits for it (connections in flight finish on their own).
void stop_mcp_server(McpServer& server);
// The end of the program: stops the listener for good, ends every connection (a waiting one
// gets the not-ready answer) and waits, within limits().close_wait, for their threads.
void close_mcp_server(McpServer& server);

// The page round trip of one POST body.
RoundTrip page_round_trip(McpServer& server, std::string_view body);

// The script that hands request `number` and `message` to window.__etMCP, or reports missing.
std::string round_trip_script(PageHost& page, std::uint64_t number, std::string_view message);

// Delivers the page's answer for `number`; an unknown number does nothing.
void deliver_reply(McpServer& server, std::uint64_t number, McpReply reply);

}  // namespace zelvo::mcp
