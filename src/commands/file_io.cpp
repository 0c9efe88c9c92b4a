#include "file_io.hpp"

#include "file_names.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <system_error>
#include <utility>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvo::commands {

namespace fs = std::filesystem;

namespace {

// Why a file could not be read, as the end of a Greek sentence about it ("Το «a.zelvo» ...").
std::string read_reason(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return "δεν υπάρχει";
    case EACCES:
    case EPERM:
      return "δεν επιτρέπεται να διαβαστεί";
    case EISDIR:
      return "είναι φάκελος, όχι αρχείο";
    case ENAMETOOLONG:
      return "έχει πολύ μεγάλο όνομα";
    default:
      return "δεν διαβάζεται (σφάλμα συστήματος " + std::to_string(err) + ")";
  }
}

// Why a save failed, as a Greek clause naming the file.
std::string write_reason(int err, const std::string& name) {
  std::string quoted = "«" + name + "»";
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return "ο φάκελος του " + quoted + " δεν υπάρχει";
    case EACCES:
    case EPERM:
      return "δεν επιτρέπεται η εγγραφή του " + quoted + " σε αυτόν τον φάκελο";
    case EROFS:
      return "ο δίσκος του " + quoted + " είναι μόνο για ανάγνωση";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "δεν χωράει το " + quoted + " στον δίσκο";
    case EISDIR:
      return "το " + quoted + " είναι φάκελος";
    case ENAMETOOLONG:
      return "το όνομα " + quoted + " είναι πολύ μεγάλο";
    default:
      return "το " + quoted + " δεν γράφτηκε (σφάλμα συστήματος " + std::to_string(err) + ")";
  }
}

std::string random_suffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(rng()));
  return buf;
}

struct file_closer {
  void operator()(std::FILE* f) const noexcept {
    if (f) std::fclose(f);
  }
};

// A file descriptor closed on destruction.
class unique_fd {
 public:
  explicit unique_fd(int fd) noexcept : m_fd{fd} {}
  unique_fd(unique_fd&& o) noexcept : m_fd{std::exchange(o.m_fd, -1)} {}
  unique_fd(const unique_fd&) = delete;
  unique_fd& operator=(const unique_fd&) = delete;
  ~unique_fd() { close(); }
  int get() const noexcept { return m_fd; }
  int close() noexcept { return m_fd < 0 ? 0 : ::close(std::exchange(m_fd, -1)); }

 private:
  int m_fd{-1};
};

struct temp_file {
  unique_fd fd;
  fs::path path;
};

// A new, empty file in `folder` that no other file shares, or the errno of the failure.
std::variant<temp_file, int> create_temp(const fs::path& folder) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Not derived from the target's name, which may already be as long as a name can be.
    auto path = folder / (".zelvo-save-" + random_suffix() + ".tmp");
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return temp_file{unique_fd{fd}, std::move(path)};
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Writes every byte and flushes them to the disk, so that the rename never puts an empty
// file in place of the old one after a crash. 0, or the errno of the failure.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    auto n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ::fsync(fd) == 0 ? 0 : errno;
}

// The file that a save replaces: where a symbolic link leads, even to a file not made yet, so
// that the link stays a link (and the temporary file is made on the real file's disk). A chain
// of links is followed a bounded number of steps, as the system does.
fs::path save_target(const fs::path& given) {
  fs::path at = given;
  for (int step = 0; step < 40; ++step) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(at, ec))) return at;
    auto next = fs::read_symlink(at, ec);
    if (ec) return at;
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return at;
}

}  // namespace

std::string display_name(const fs::path& path) {
  auto name = path.filename().native();
  if (name.empty() || name == "." || name == "..") return "file";
  return lossy_utf8(name);
}

std::string path_text(const fs::path& path) { return lossy_utf8(path.native()); }

std::variant<opened_file, std::string> read_opened_file(const fs::path& path) {
  std::error_code ec;
  auto status = fs::status(path, ec);
  if (ec) return read_reason(ec.value());
  if (fs::is_directory(status)) return read_reason(EISDIR);
  // A pipe or a device would block the reading thread (the window's, for opened_files).
  if (!fs::is_regular_file(status)) return std::string{"δεν είναι κανονικό αρχείο"};
  std::unique_ptr<std::FILE, file_closer> f{std::fopen(path.c_str(), "rb")};
  if (!f) return read_reason(errno);

  std::string text;
  char buf[65536];
  for (;;) {
    auto n = std::fread(buf, 1, sizeof buf, f.get());
    text.append(buf, n);
    if (text.size() > max_open_bytes)
      return std::string{"είναι πολύ μεγάλο για αρχείο άσκησης (πάνω από 4 MiB)"};
    if (n < sizeof buf) {
      if (std::ferror(f.get())) return read_reason(errno ? errno : EIO);
      break;
    }
  }
  if (!is_valid_utf8(text)) return std::string{"δεν είναι αρχείο κειμένου UTF-8"};
  return opened_file{display_name(path), std::move(text)};
}

std::optional<std::string> replace_file(const fs::path& given, std::string_view bytes) {
  if (given.filename().empty()) return std::string{"δεν δόθηκε όνομα αρχείου"};
  auto target = save_target(given);
  auto name = display_name(given);
  std::error_code ec;
  auto existing = fs::status(target, ec);
  if (!ec && fs::is_directory(existing)) return write_reason(EISDIR, name);
  bool replacing = !ec && fs::exists(existing);

  auto temp = create_temp(target.parent_path());
  if (auto* err = std::get_if<int>(&temp)) return write_reason(*err, name);
  auto& [fd, temp_path] = std::get<temp_file>(temp);

  int err = 0;
  // Only the access bits: set-id bits are not carried onto a new file.
  auto mode = static_cast<mode_t>(existing.permissions() & fs::perms::all);
  if (replacing && ::fchmod(fd.get(), mode) != 0) err = errno;
  if (err == 0) err = write_all(fd.get(), bytes);
  if (err == 0 && fd.close() != 0) err = errno;
  if (err == 0 && ::rename(temp_path.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    fd.close();
    ::unlink(temp_path.c_str());
    return write_reason(err, name);
  }
  return std::nullopt;
}

}  // namespace zelvo::commands
