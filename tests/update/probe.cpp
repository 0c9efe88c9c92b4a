// Drives the updater outside the window: `update_probe check`, `update_probe download` or
// `update_probe install <file> [args...]`, with the settings from UPDATE_ENDPOINT, UPDATE_CA,
// UPDATE_PUBKEY, UPDATE_VERSION and UPDATE_MAX. Prints one JSON object per line: progress, then
// the outcome.
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/posix/install.hpp"
#include "update/updater.hpp"

namespace {

std::string env(const char* name, std::string fallback = {}) {
  const char* v = std::getenv(name);
  // Only an unset variable takes the fallback; one set to an empty string stays empty.
  return v ? std::string{v} : fallback;
}

// std::endl flushes each line, so a reader on a pipe sees progress as it happens.
void say(const nlohmann::json& j) { std::cout << j.dump() << std::endl; }

}  // namespace

// A failed check, download or install is reported in the JSON and still exits with 0; status 2
// means wrong arguments. Callers have to read the output to learn the outcome.
int main(int argc, char** argv) {
  using namespace zelvo::update;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return 2;
  settings s;
  s.endpoint = env("UPDATE_ENDPOINT");
  s.ca_file = env("UPDATE_CA");
  s.pubkey = env("UPDATE_PUBKEY");
  s.version = env("UPDATE_VERSION", "0.1.6");
  s.platform = "linux-x86_64";
  s.fallback_platform = "linux-x86_64-bin";
  if (auto max = env("UPDATE_MAX"); !max.empty()) s.max_download = std::stoull(max);

  // The check runs before the command word is looked at, because download and install both need
  // the Update it returns. The outcome is an error, nothing new (monostate) or an Update.
  auto outcome = check(s);
  if (auto* e = std::get_if<check_error>(&outcome)) {
    say({{"error", e->text}});
    return 0;
  }
  if (std::holds_alternative<std::monostate>(outcome)) {
    say({{"none", true}});
    return 0;
  }
  auto& u = std::get<Update>(outcome);
  if (args[0] == "check") {
    say({{"update",
          {{"version", u.version}, {"notes", u.notes}, {"date", u.date}, {"url", u.url}}}});
    return 0;
  }
  if (args[0] == "download") {  // download and verify only
    auto got = download_verified(s, u, {});
    if (auto* e = std::get_if<check_error>(&got))
      say({{"error", e->text}});
    else
      say({{"verified", std::get<std::string>(got).size()}});
    return 0;
  }
  if (args[0] != "install" || args.size() < 2) return 2;
  const std::string target = args[1];
  // The list starts with the target itself: "install /tmp/app --x" gives {"/tmp/app", "--x"}.
  std::vector<std::string> start_args(args.begin() + 1, args.end());
  auto failed = install(
      s, u,
      [](std::uint64_t got, std::optional<std::uint64_t> total) {
        // The inner braces make a JSON array, such as [5,1000], or [5,null] when the total is
        // unknown.
        say({{"progress", {got, total ? nlohmann::json(*total) : nlohmann::json(nullptr)}}});
      },
      target);
  if (failed) {
    say({{"error", *failed}});
    return 0;
  }
  // The program is started only after install() has succeeded, and "installed" is printed only
  // once the start has worked too.
  if (auto e = zelvo::posix::start_program(target, start_args)) {
    say({{"error", *e}});
    return 0;
  }
  say({{"installed", true}});
  return 0;
}
