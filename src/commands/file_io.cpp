#include "file_io.hpp"

#include "file_names.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <system_error>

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

std::optional<std::string> replace_file(const fs::path& target, std::string_view bytes) {
    if (target.filename().empty()) return std::string{"no file name to write to"};
    std::error_code ec;
    auto existing = fs::status(target, ec);
    if (!ec && fs::is_directory(existing)) return os_error(EISDIR);
    bool replacing = !ec && fs::exists(existing);

    auto folder = target.parent_path();
    fs::path temp;
    std::unique_ptr<std::FILE, file_closer> f;
    for (int attempt = 0; attempt < 8 && !f; ++attempt) {
        // Not derived from the target's name, which may already be as long as a name can be.
        temp = folder / (".zelvo-save-" + random_suffix() + ".tmp");
        f.reset(std::fopen(temp.c_str(), "wbx"));  // exclusive: never reuses another file
        if (!f && errno != EEXIST) return os_error(errno);
    }
    if (!f) return os_error(EEXIST);

    bool written = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    int write_err = errno;
    if (std::fflush(f.get()) != 0) {
        written = false;
        write_err = errno;
    }
    if (std::fclose(f.release()) != 0 && written) {
        written = false;
        write_err = errno;
    }
    if (!written) {
        fs::remove(temp, ec);
        return os_error(write_err ? write_err : EIO);
    }
    if (replacing) fs::permissions(temp, existing.permissions(), ec);
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return os_error(ec);
    }
    return std::nullopt;
}

}  // namespace zelvo::commands
