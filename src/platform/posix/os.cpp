/*
 * Wraps Linux system calls for loopback TCP, whole-file saves and reads, and process start.
 * Failures come back as an OsError, an empty optional, an invalid Socket or false, not as
 * exceptions of its own. Sockets own their descriptors, while the shutdown calls and has_unread
 * take a bare number because another thread owns it. loopback_peer_uid feeds both kernel tables to
 * loopback_peer_uid_in, which finds who is at the other end of a connection. write_file_atomic and
 * remove_stale_temporaries share the ".tmp-" name pattern and a file lock, so they must change
 * together.
 */
#include "os.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

extern char** environ;

namespace zelvo::posix {

namespace {

// strerror_r in either of its two forms: the GNU one returns the text, the XSI one fills buf.
[[maybe_unused]] std::string error_text(const char* returned, const char*) { return returned; }
[[maybe_unused]] std::string error_text(int returned, const char* buf) {
  return returned == 0 ? std::string{buf} : std::string{"unknown error"};
}

// Thread-safe: connection and pool threads report errors at the same time.
OsError os_error(int code) {
  char buf[256] = "";
  // The return type of strerror_r picks the error_text overload at compile time, so the other one
  // stays unused.
  return {code, error_text(::strerror_r(code, buf, sizeof buf), buf)};
}

OsError last_error() { return os_error(errno); }

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

}  // namespace

Socket& Socket::operator=(Socket&& o) noexcept {
  // Without this test, moving a socket onto itself would close the descriptor it should keep.
  if (this != &o) {
    close();
    m_fd = o.release();
  }
  return *this;
}

void Socket::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

ListenResult listen_loopback(std::uint16_t port) {
  ListenResult r;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    r.error = last_error();
    return r;
  }
  // Owned from here on, so each early return closes it. The error is stored before that close runs
  // and can change errno.
  Socket s{fd};
  // On Linux this only lets a restart bind past connections in TIME_WAIT; two live listeners
  // on one port are still refused (unlike the option of the same name on Windows).
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = loopback(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 128) != 0) {
    r.error = last_error();
    return r;
  }
  // Non-blocking, so that accept_nowait returns at once when nobody waits.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    r.error = last_error();
    return r;
  }
  r.socket = std::move(s);
  return r;
}

bool is_address_in_use(const OsError& e) { return e.code == EADDRINUSE; }

Socket accept_nowait(const Socket& listener) {
  // On Linux the accepted socket does not inherit the listener's O_NONBLOCK, so the connection
  // starts out blocking.
  int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
  return Socket{fd < 0 ? -1 : fd};
}

void set_blocking(const Socket& s) {
  int flags = ::fcntl(s.fd(), F_GETFL);
  if (flags >= 0) ::fcntl(s.fd(), F_SETFL, flags & ~O_NONBLOCK);
}

void wait_readable(const Socket& s, std::chrono::milliseconds timeout) {
  pollfd p{s.fd(), POLLIN, 0};
  ::poll(&p, 1, static_cast<int>(timeout.count()));
}

long recv_some(const Socket& s, char* buf, std::size_t max, std::chrono::milliseconds timeout) {
  // A fixed deadline keeps interruptions from stretching the wait: with 500 ms and a signal after
  // 200, the next poll gets about 300.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Less than a millisecond past the deadline still truncates to 0, so a zero timeout normally
    // gets one poll that doesn't wait.
    if (left.count() < 0) return -1;
    pollfd p{s.fd(), POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    ssize_t got = ::recv(s.fd(), buf, max, 0);
    // Readiness is only a hint: the data can be gone by the time of the read, so the wait goes on
    // within the same deadline.
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return got < 0 ? -1 : static_cast<long>(got);
  }
}

bool send_all(const Socket& s, const char* data, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error; otherwise SIGPIPE could end the
    // process.
    ssize_t n = ::send(s.fd(), data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{s.fd(), POLLOUT, 0};
      // The 15 seconds bound one wait for buffer space, not the whole send: a slow peer that keeps
      // reading gets a new wait each time.
      if (::poll(&p, 1, 15000) <= 0) return false;
      continue;
    }
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void shutdown_write(const Socket& s) { ::shutdown(s.fd(), SHUT_WR); }

void shutdown_both(int fd) {
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void shutdown_read(int fd) {
  if (fd >= 0) ::shutdown(fd, SHUT_RD);
}

bool has_unread(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

void drain_nowait(const Socket& s, std::size_t max) {
  char sink[16384];
  while (max > 0) {
    // MSG_DONTWAIT affects this call alone and leaves the socket's mode as it is. With max 20000,
    // the first read takes at most 16384 bytes and, if full, the next at most 3616.
    ssize_t n = ::recv(s.fd(), sink, std::min(max, sizeof sink), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    max -= static_cast<std::size_t>(n);
  }
}

Socket connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout) {
  // Non-blocking for the connect only, so that poll can bound the wait; set_blocking undoes it
  // before the socket is returned.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return {};
  Socket s{fd};
  sockaddr_in a = loopback(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (errno != EINPROGRESS) return {};
    pollfd p{fd, POLLOUT, 0};
    int n;
    do n = ::poll(&p, 1, static_cast<int>(timeout.count()));
    while (n < 0 && errno == EINTR);
    if (n <= 0) return {};
    int err = 0;
    socklen_t len = sizeof err;
    // A refused connection makes the socket writable too, so only SO_ERROR tells whether it was
    // made.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return {};
  }
  set_blocking(s);
  return s;
}

std::uint16_t local_port(const Socket& s) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

namespace {

struct TcpEntry {
  std::string local_addr, remote_addr;
  unsigned local_port{0}, remote_port{0}, state{0}, uid{0};
};

// Splits an endpoint such as "0100007F:1F90" into the address, kept as text, and the port, read as
// hex: 0x1F90 is 8080. A missing colon or a port that is no number gives false.
bool split_endpoint(const std::string& s, std::string& addr, unsigned& port) {
  auto colon = s.find(':');
  if (colon == std::string::npos) return false;
  addr = s.substr(0, colon);
  try {
    port = static_cast<unsigned>(std::stoul(s.substr(colon + 1), nullptr, 16));
  } catch (...) {
    return false;
  }
  return true;
}

std::vector<TcpEntry> parse_tcp_table(const std::string& text) {
  std::vector<TcpEntry> out;
  std::istringstream in{text};
  std::string line;
  std::getline(in, line);  // heading
  while (std::getline(in, line)) {
    std::istringstream f{line};
    std::string sl, local, remote, state, queues, timer, retr, uid;
    // The uid is the eighth column, so the ones before it are read just to get there. A shorter
    // line is skipped and the rest of the table still counts.
    if (!(f >> sl >> local >> remote >> state >> queues >> timer >> retr >> uid)) continue;
    TcpEntry e;
    try {
      if (!split_endpoint(local, e.local_addr, e.local_port) ||
          !split_endpoint(remote, e.remote_addr, e.remote_port))
        continue;
      // The state is printed in hex but the uid in decimal.
      e.state = static_cast<unsigned>(std::stoul(state, nullptr, 16));
      e.uid = static_cast<unsigned>(std::stoul(uid));
    } catch (...) {
      continue;
    }
    out.push_back(e);
  }
  return out;
}

// 127.0.0.1 as /proc/net/tcp prints it (the address in network order, dumped as a native
// 32-bit hex number), or as an IPv4-mapped address in /proc/net/tcp6.
bool is_loopback_hex(const std::string& a) {
  std::uint32_t raw = htonl(INADDR_LOOPBACK);
  char v4[9];
  // Formatting the network-order value as a native number copies what the kernel does, so the text
  // fits either byte order; a little-endian machine gives "0100007F".
  std::snprintf(v4, sizeof v4, "%08X", raw);
  if (a == v4) return true;
  // An IPv6 address is four such words of 8 digits. The first 24 digits are the mapped prefix as a
  // little-endian machine prints it, and the last 8 are the IPv4 part.
  return a.size() == 32 && a.compare(0, 24, "0000000000000000FFFF0000") == 0 &&
         a.compare(24, 8, v4) == 0;
}

// The kernel's number for a listening socket, compared with the parsed state column.
constexpr unsigned tcp_listen = 0x0A;

}  // namespace

std::optional<unsigned> loopback_peer_uid_in(const std::string& table, std::uint16_t server_port,
                                             std::uint16_t our_port) {
  auto entries = parse_tcp_table(table);
  for (const auto& e : entries)
    if (e.state != tcp_listen && e.local_port == server_port && e.remote_port == our_port &&
        is_loopback_hex(e.local_addr) && is_loopback_hex(e.remote_addr))
      return e.uid;
  // No row for the connection itself: the owner of the listening port stands in, provided all
  // listeners on it belong to one user. Without a listener the result is empty.
  std::optional<unsigned> owner;
  for (const auto& e : entries) {
    if (e.state != tcp_listen || e.local_port != server_port) continue;
    if (owner && *owner != e.uid) return std::nullopt;  // listeners of two users: trust none
    owner = e.uid;
  }
  return owner;
}

std::optional<unsigned> loopback_peer_uid(std::uint16_t server_port, std::uint16_t our_port) {
  // Both tables together: a dual-stack listener on the port shows in tcp6 only.
  std::string merged = "heading\n";
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    auto text = read_file(path);
    if (!text) continue;
    auto first = text->find('\n');
    // Each table's heading is cut off, since parse_tcp_table drops just the first line of the
    // merged text. A table that cannot be read is left out.
    if (first != std::string::npos) merged += text->substr(first + 1);
  }
  return loopback_peer_uid_in(merged, server_port, our_port);
}

unsigned current_uid() { return static_cast<unsigned>(::getuid()); }

bool random_bytes(unsigned char* out, std::size_t n) {
  while (n > 0) {
    // One call may deliver fewer bytes than asked, so the loop goes on until the buffer is full.
    // After a false result, part of the buffer may already be written.
    ssize_t got = ::getrandom(out, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

namespace {

// Creates ancestors first: for "/a/b/c" with only "/a" present, it recurses to "/a/b", makes that,
// then "/a/b/c". Folders that exist keep their mode here.
std::optional<OsError> make_folders(const std::string& folder) {
  // The folder part of a path directly under the root is empty, and there is nothing to create.
  if (folder.empty()) return std::nullopt;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return os_error(ENOTDIR);
    return std::nullopt;
  }
  auto slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0)
    if (auto e = make_folders(folder.substr(0, slash))) return e;
  // EEXIST is no failure: another process may have made the folder since the stat.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return last_error();
  return std::nullopt;
}

}  // namespace

std::optional<OsError> write_file_atomic(const std::string& path, const std::string& content) {
  auto slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  if (auto e = make_folders(folder)) return e;
  // The settings folder holds a secret: nobody else may list or enter it.
  struct stat st {};
  // Group or other bits trigger the change: 0755 & 077 is 055, while 0700 gives 0. A folder of
  // another user is left as it is.
  if (::stat(folder.c_str(), &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 077) != 0)
    ::chmod(folder.c_str(), 0700);

  // In the target's own folder, so the rename stays within one file system. mkostemp replaces the
  // six X's, and remove_stale_temporaries looks for the part before them.
  std::string tmp = path + ".tmp-XXXXXX";
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return last_error();
  // Held until the file is renamed or removed: a start-up clean-up leaves a live save alone.
  ::flock(fd, LOCK_EX);
  auto fail = [&] {
    // Taken first, because close and unlink may overwrite errno.
    OsError e = last_error();
    ::close(fd);
    ::unlink(tmp.c_str());
    return e;
  };
  if (::fchmod(fd, 0600) != 0) return fail();
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail();
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // Content goes to disk before the rename, so that a crash leaves the old file or the complete
  // new one.
  if (::fsync(fd) != 0) return fail();
  if (::close(fd) != 0) {
    OsError e = last_error();
    ::unlink(tmp.c_str());
    return e;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    OsError e = last_error();
    ::unlink(tmp.c_str());
    return e;
  }
  // Makes the new directory entry durable as well. The save already stands, so a failure here is
  // not an error.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in{path, std::ios::binary};
  if (!in) return std::nullopt;
  std::ostringstream s;
  // Reads to the end of the stream without asking for a size, which suits /proc files that report
  // 0. An empty file sets a failure flag on `s` only, so it yields an empty string, not none.
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

std::optional<std::string> read_regular_file(const std::string& path, std::size_t max_size) {
  // Non-blocking open: opening a FIFO for reading would otherwise wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Checks the opened descriptor and not the path, so the file tested is the one that is read,
  // even if the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > max_size) return std::nullopt;
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    // The size above was a snapshot. Testing after each block keeps the excess in memory to 4096
    // bytes at most.
    if (out.size() > max_size) return std::nullopt;  // grew while we read
  }
  return out;
}

void tighten_private(const std::string& folder, const std::string& file) {
  struct stat st {};
  const unsigned uid = ::getuid();
  // lstat describes a link itself, so a link fails the type test and its target keeps its mode.
  if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
      (st.st_mode & 077) != 0)
    ::chmod(folder.c_str(), 0700);
  if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == uid &&
      (st.st_mode & 077) != 0)
    ::chmod(file.c_str(), 0600);
}

void remove_stale_temporaries(const std::string& path) {
  auto slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  // For "/c/settings" the folder is "/c" and the prefix "settings.tmp-", so temporaries of other
  // files in the same folder don't match.
  std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const auto now = ::time(nullptr);
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string full = folder + "/" + name;
    // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a FIFO of that name from holding up the
    // clean-up.
    int fd = ::open(full.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // The lock is tried last, only on files that pass the other tests, and fails at once while a
    // save is writing. The age covers the moment between a temporary's creation and its lock.
    bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
                 now - st.st_mtime >= 1 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (stale) ::unlink(full.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}

std::string executable_path() {
  std::string buf(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  // readlink cuts a long path without saying so, so a completely filled buffer counts as failure.
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

std::optional<int> spawn_detached(
    const std::string& path, const std::vector<std::pair<std::string, std::string>>& extra_env) {
  std::vector<std::string> env_text;
  for (char** e = environ; e && *e; ++e) {
    std::string entry{*e};
    bool replaced = false;
    for (const auto& [k, v] : extra_env)
      if (entry.compare(0, k.size() + 1, k + "=") == 0) replaced = true;
    if (!replaced) env_text.push_back(entry);
  }
  for (const auto& [k, v] : extra_env) env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  // Pointers are taken only once env_text is complete, as growing the vector could move the
  // strings.
  for (auto& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string arg0 = path;
  char* argv[] = {arg0.data(), nullptr};

  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  // All three standard descriptors are opened anew on the null device, so the child neither reads
  // from nor writes to the parent's terminal.
  for (int fd = 0; fd < 3; ++fd)
    posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  sigset_t none, deflt;
  sigemptyset(&none);
  sigemptyset(&deflt);
  sigaddset(&deflt, SIGCHLD);
  sigaddset(&deflt, SIGPIPE);
  // A blocked or ignored signal stays so across exec, so the child gets an empty mask and default
  // handling of SIGCHLD and SIGPIPE.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &deflt);
  // The mask and the default set are used only if their flags are given here; SETSID detaches the
  // child from the terminal's session.
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), &fa, &attr, argv, envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return std::nullopt;
  // The process is still our child despite its own session, so it stays a zombie after its end
  // until child_ended reaps it.
  return static_cast<int>(pid);
}

bool child_ended(int pid) {
  int status = 0;
  pid_t r;
  do r = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
  while (r < 0 && errno == EINTR);
  // With WNOHANG, 0 means still running. The pid means it was reaped now, and -1 with ECHILD that
  // it was reaped before, so repeated calls keep giving true.
  return r != 0;  // ended now, or no such child any more
}

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  // Copied, since a later change to the environment may invalidate the pointer. A variable set to
  // nothing gives an empty string, not none.
  return std::string{v};
}

}  // namespace zelvo::posix
