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

std::string os_error(int err) { return std::system_category().message(err) + " (os error " + std::to_string(err) + ")"; }

std::string os_error(const std::error_code& ec) { return os_error(ec.value()); }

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

// The file that a save replaces: where a symbolic link leads, when it leads to something, so
// that the link stays a link (and the temporary file is made on the real file's disk).
fs::path save_target(const fs::path& given) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(given, ec))) return given;
    auto real = fs::canonical(given, ec);
    return ec ? given : real;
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
    if (ec) return os_error(ec);
    if (fs::is_directory(status)) return os_error(EISDIR);
    // A pipe or a device would block the reading thread (the window's, for opened_files).
    if (!fs::is_regular_file(status)) return std::string{"not a regular file"};
    std::unique_ptr<std::FILE, file_closer> f{std::fopen(path.c_str(), "rb")};
    if (!f) return os_error(errno);

    std::string text;
    char buf[65536];
    for (;;) {
        auto n = std::fread(buf, 1, sizeof buf, f.get());
        text.append(buf, n);
        if (text.size() > max_open_bytes) return std::string{"the file is too large for an exercise file (over 4 MiB)"};
        if (n < sizeof buf) {
            if (std::ferror(f.get())) return os_error(errno ? errno : EIO);
            break;
        }
    }
    if (!is_valid_utf8(text)) return std::string{"stream did not contain valid UTF-8"};
    return opened_file{display_name(path), std::move(text)};
}

std::optional<std::string> replace_file(const fs::path& given, std::string_view bytes) {
    if (given.filename().empty()) return std::string{"no file name to write to"};
    auto target = save_target(given);
    std::error_code ec;
    auto existing = fs::status(target, ec);
    if (!ec && fs::is_directory(existing)) return os_error(EISDIR);
    bool replacing = !ec && fs::exists(existing);

    auto temp = create_temp(target.parent_path());
    if (auto* err = std::get_if<int>(&temp)) return os_error(*err);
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
        return os_error(err);
    }
    return std::nullopt;
}

}  // namespace zelvo::commands
