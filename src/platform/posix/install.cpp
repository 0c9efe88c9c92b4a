/*
 * Replaces a program file in one step and starts the result. replace_executable fills a new file
 * in a scratch folder beside the target, syncs it and renames it over the target; start_program
 * can then run that path with the list own_arguments gives. Failures come back as text, and an
 * empty optional means success.
 */
#include "platform/posix/install.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace zelvo::posix {

namespace {

std::string os_text(int code) { return std::strerror(code); }

}  // namespace

std::optional<std::string> replace_executable(const std::string& target, std::string_view bytes) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return "the program file cannot be read: " + os_text(errno);
  if (!S_ISREG(st.st_mode)) return "the program file is not a regular file: " + target;
  // Keeps the permission bits alone: 0755 stays 0755, while set-user-ID and similar bits are
  // dropped.
  mode_t mode = st.st_mode & 0777;

  std::string folder = std::filesystem::path{target}.parent_path().string();
  // A bare file name has no parent. The scratch folder must be on the target's file system, or the
  // rename would fail.
  if (folder.empty()) folder = ".";
  std::string scratch = folder + "/.zelvo-update-XXXXXX";  // mkdtemp makes it 0700
  if (!::mkdtemp(scratch.data()))
    return "the update cannot be written beside the program: " + os_text(errno);
  std::string file = scratch + "/" + std::filesystem::path{target}.filename().string();
  // The file goes first, because rmdir removes only an empty folder.
  auto cleanup = [&] {
    ::unlink(file.c_str());
    ::rmdir(scratch.c_str());
  };

  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (fd < 0) {
    // Saved first, as the calls in cleanup may overwrite errno.
    auto e = errno;
    cleanup();
    return "the update cannot be written beside the program: " + os_text(e);
  }
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  int failure = 0;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // Set explicitly because the umask can take bits away from the mode given to open.
  if (!failure && ::fchmod(fd, mode) != 0) failure = errno;
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (!failure && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && !failure) failure = errno;
  if (failure) {
    cleanup();
    return "the update cannot be written beside the program: " + os_text(failure);
  }
  if (::rename(file.c_str(), target.c_str()) != 0) {
    auto e = errno;
    cleanup();
    return "the program file cannot be replaced: " + os_text(e);
  }
  ::rmdir(scratch.c_str());
  // Syncs the folder so the rename itself survives a crash. The program is already replaced, so a
  // failure here is not reported.
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

std::optional<std::string> start_program(const std::string& path,
                                         const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // argv needs writable strings that stay put until the spawn; without arguments, the path serves
  // as args[0].
  std::vector<std::string> copy = args.empty() ? std::vector<std::string>{path} : args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Only the standard streams go to the new program: no listening socket or file of this one.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error code instead of setting errno.
  if (rc != 0) return "the new program could not be started: " + os_text(rc);
  return std::nullopt;
}

std::vector<std::string> own_arguments() {
  std::ifstream in{"/proc/self/cmdline", std::ios::binary};
  std::string all{std::istreambuf_iterator<char>{in}, {}};
  std::vector<std::string> args;
  std::size_t start = 0;
  // Each argument ends with a NUL, so "a\0\0b\0" gives "a", an empty argument and "b".
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == '\0') {
      args.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  return args;
}

std::string own_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string{} : p.string();
}

}  // namespace zelvo::posix
