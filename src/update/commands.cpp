/*
 * Connects the page's update commands to the updater through one Pending object kept in the
 * application's state. A check stores the update it found there and answers with its version and
 * notes; an install takes it from there, so a check has to come first. Download progress reaches
 * the page as script calls, and after a successful install a detached thread starts the new
 * program and ends this one.
 */
#include "update/commands.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/posix/install.hpp"
#include "shell/log.hpp"
#include "update/updater.hpp"

namespace zelvo::update {

namespace {

std::shared_ptr<Pending> pending_of(shell::app& application) {
  auto p = application.state().try_get<Pending>();
  if (!p) {
    application.state().manage(std::make_shared<Pending>());
    p = application.state().try_get<Pending>();
  }
  return p;
}

commands::result update_check(const commands::call& c, shell::app& application) {
  // An automatic check runs only for the main window; other windows get null, the same answer as
  // "no update", and Pending is left alone.
  if (commands::bool_arg(c, "auto") && c.window_label != "main")
    return commands::result::value(nullptr);
  auto pending = pending_of(application);
  auto outcome = check(program_settings());
  if (auto* e = std::get_if<check_error>(&outcome)) return commands::result::error(e->text);
  if (std::holds_alternative<std::monostate>(outcome)) {
    // Clears what an earlier check may have stored, so that a later install cannot pick it up. A
    // failed check returns above and leaves Pending as it was.
    pending->set(std::nullopt);
    return commands::result::value(nullptr);
  }
  auto& u = std::get<Update>(outcome);
  pending->set(u);
  shell::log("update " + u.version + " found");
  return commands::result::value(nlohmann::json::array({u.version, u.notes}));
}

commands::result update_install(shell::app& application) {
  auto found = pending_of(application)->take();
  if (!found) return commands::result::error("no update to install: check first");
  // The installer's own step: the verified program replaces this one, which then starts again.
  std::string target = posix::own_executable();
  auto args = posix::own_arguments();
  auto failed = install(
      program_settings(), *found,
      [&application](std::uint64_t got, std::optional<std::uint64_t> total) {
        application.page_call(progress_script(got, total));
      },
      target);
  if (failed) {
    shell::log("update " + found->version + " refused: " + *failed);
    return commands::result::error(*failed);
  }
  shell::log("update " + found->version + " installed over " + target);
  if (::access(target.c_str(), X_OK) != 0)
    return commands::result::error(
        "the update is installed, but it cannot be started: start the program again");
  // The page gets its reply ("the program opens again") first. The new program starts just
  // before this one ends, so that what this one listens on is free again by the time it looks.
  std::thread([target, args] {
    // The thread is detached and outlives this call, hence its own copies of target and args. If
    // the start fails, this program keeps running.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    if (auto e = posix::start_program(target, args)) {
      shell::log("the updated program could not be started: " + *e);
      return;
    }
    // _exit skips the usual cleanup, including the flush of stdio buffers, so they are flushed by
    // hand.
    std::fflush(nullptr);
    ::_exit(0);
  }).detach();
  return commands::result::value(nullptr);
}

}  // namespace

// With 1024 bytes and no known total the call ends in updateProgress(1024, null). The guard in
// front makes it do nothing on a page without __etDesktop.
std::string progress_script(std::uint64_t got, std::optional<std::uint64_t> total) {
  return "window.__etDesktop && window.__etDesktop.updateProgress(" + std::to_string(got) + ", " +
         (total ? std::to_string(*total) : std::string{"null"}) + ")";
}

// Both handlers keep a reference to application, which must outlive their use.
void add_update_commands(commands::dispatcher& table, shell::app& application) {
  table.register_handler(commands::command::update_check, [&application](const commands::call& c) {
    return update_check(c, application);
  });
  table.register_handler(commands::command::update_install, [&application](const commands::call&) {
    return update_install(application);
  });
}

}  // namespace zelvo::update
