// POSIX pieces of the assistant server and the stdio bridge: loopback sockets, the OS random
// source, files written whole, the process's own executable and detached process start.
// Everything here is plain C++ on the outside; only the .cpp files include system headers.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::posix {

// A socket descriptor closed on destruction.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : m_fd{fd} {}
  Socket(Socket&& o) noexcept : m_fd{o.release()} {}
  Socket& operator=(Socket&& o) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { close(); }

  int fd() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }
  int release() {
    int f = m_fd;
    m_fd = -1;
    return f;
  }
  void close();

 private:
  int m_fd{-1};
};

// The outcome of a system call that failed: errno and its text.
struct OsError {
  int code{0};
  std::string message;  // strerror text
};

// Listening IPv4 socket on 127.0.0.1:port, non-blocking, backlog 128.
struct ListenResult {
  Socket socket;
  std::optional<OsError> error;
};
ListenResult listen_loopback(std::uint16_t port);
bool is_address_in_use(const OsError& e);

// Non-blocking accept; an invalid socket when nobody waits (or on any error).
Socket accept_nowait(const Socket& listener);
void set_blocking(const Socket& s);
// Waits until the socket has something to read (a connection to accept), at most timeout.
void wait_readable(const Socket& s, std::chrono::milliseconds timeout);

// Waits up to timeout for bytes and reads at most max of them.
// >0 bytes read, 0 end of stream, -1 error or timeout.
long recv_some(const Socket& s, char* buf, std::size_t max, std::chrono::milliseconds timeout);
// Sends everything; false on any error.
bool send_all(const Socket& s, const char* data, std::size_t size);
void shutdown_write(const Socket& s);
// Ends both directions of a socket another thread is using: its reads and writes fail at once.
// The descriptor stays open for its owner to close.
void shutdown_both(int fd);
// Ends the reading side of a socket another thread is using: its reads see the end at once,
// and it can still write.
void shutdown_read(int fd);
// True when bytes (or the end of the stream) wait unread on a socket another thread is using.
bool has_unread(int fd);
// Reads and drops what has already arrived, without waiting, up to max bytes.
void drain_nowait(const Socket& s, std::size_t max);

// Connects to 127.0.0.1:port within timeout; invalid socket on failure.
Socket connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout);
// The local port of a connected socket (0 if unknown).
std::uint16_t local_port(const Socket& s);

// The uid that owns the server end of our connection to 127.0.0.1:server_port from
// our_port, read from /proc/net/tcp; falls back to the listener of server_port.
std::optional<unsigned> loopback_peer_uid(std::uint16_t server_port, std::uint16_t our_port);
// Same lookup on a given /proc/net/tcp text (for tests).
std::optional<unsigned> loopback_peer_uid_in(const std::string& proc_net_tcp,
                                             std::uint16_t server_port, std::uint16_t our_port);
unsigned current_uid();

// Bytes from the operating system's random source; false when it cannot be read.
bool random_bytes(unsigned char* out, std::size_t n);

// Writes the file whole: a temporary file (mode 0600) in the same folder, flushed to disk and
// renamed over the target. The folder and missing ancestors are created with mode 0700.
std::optional<OsError> write_file_atomic(const std::string& path, const std::string& content);
// Reads a whole file; none when it cannot be read.
std::optional<std::string> read_file(const std::string& path);
// Reads a regular file of at most max_size bytes; none for anything else (a FIFO, a device, a
// folder, a larger file), without ever blocking on it.
std::optional<std::string> read_regular_file(const std::string& path, std::size_t max_size);

// Makes a private folder 0700 and a private file in it 0600 when they are ours and looser;
// links and files of other users are left alone.
void tighten_private(const std::string& folder, const std::string& file);
// Removes the temporary files "<path>.tmp-*" that a save killed half-way left behind: those no
// live save holds and that are older than a second.
void remove_stale_temporaries(const std::string& path);

// The running program's own executable, or empty.
std::string executable_path();

// Starts path with no arguments, the current environment plus extra, the standard handles on
// the null device, in a session of its own. Its process id, or none when it could not start.
std::optional<int> spawn_detached(
    const std::string& path, const std::vector<std::pair<std::string, std::string>>& extra_env);
// True once the child `pid` has ended (it is then reaped); false while it runs.
bool child_ended(int pid);

// Environment variable, none when unset.
std::optional<std::string> env(const char* name);

}  // namespace zelvo::posix
