// The Linux stand-in of the update installer: the verified program is written beside the running
// one, in a private folder (0700), and renamed over it, so the file is either the old program or
// the new one, never a mix; then the new program starts with the same arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::posix {

// Replaces the regular file `target` with `bytes`, keeping its permission bits. An error text
// when anything fails; the file is then untouched and nothing is left behind.
std::optional<std::string> replace_executable(const std::string& target, std::string_view bytes);

// Starts `path` with `args` (args[0] is the name it is given) and the same environment, in the
// same session. An error text when it could not start.
std::optional<std::string> start_program(const std::string& path,
                                         const std::vector<std::string>& args);

// The running program's arguments, from the kernel's own record.
std::vector<std::string> own_arguments();

// The running program's executable file, or empty.
std::string own_executable();

}  // namespace zelvo::posix
