/*
 * Writes each message as one prefixed line, assembled before the lock so threads wait only for the
 * output.
 */
#include "shell/log.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace zelvo::shell {

void log(std::string_view message) {
  static std::mutex lock;
  std::string line = "zelvo: ";
  line.append(message);
  line.push_back('\n');
  std::lock_guard guard{lock};
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace zelvo::shell
