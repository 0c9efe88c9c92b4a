// Managed state: one instance of each type per application, fetched by type from any thread.
//
// run_app registers zelvo::shell::Opened and zelvo::update::Pending before the set-up hook runs;
// later subsystems register their own (the assistant server state, for example) with manage(),
// which keeps the first instance of a type and refuses a second.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zelvo::shell {

class state_registry {
 public:
  // Registers `value` unless a state of type T exists; returns whether it was registered.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard guard{m_lock};
    return m_states.try_emplace(std::type_index{typeid(T)}, std::move(value)).second;
  }

  // The registered state of type T, or null when there is none.
  template <class T>
  std::shared_ptr<T> try_get() const {
    std::lock_guard guard{m_lock};
    auto found = m_states.find(std::type_index{typeid(T)});
    if (found == m_states.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex m_lock{};
  std::unordered_map<std::type_index, std::shared_ptr<void>> m_states{};
};

// Exercise files given on the command line, waiting for the page to ask for them.
class Opened {
 public:
  void append(const std::vector<std::string>& paths) {
    std::lock_guard guard{m_lock};
    m_paths.insert(m_paths.end(), paths.begin(), paths.end());
  }
  // Takes every waiting path, in command-line order, leaving the list empty.
  std::vector<std::string> take() {
    std::lock_guard guard{m_lock};
    return std::exchange(m_paths, {});
  }
  std::size_t size() const {
    std::lock_guard guard{m_lock};
    return m_paths.size();
  }

 private:
  mutable std::mutex m_lock{};
  std::vector<std::string> m_paths{};
};

// The exercise-file paths among the process arguments, in order: a path whose extension (after
// the last dot of its file name) is "zelvo" in any ASCII letter case. Nothing is checked on disk.
std::vector<std::string> exercise_files(const std::vector<std::string>& args);

}  // namespace zelvo::shell

namespace zelvo::update {

// An update found by the last check.
struct Update {
  std::string version{};
  std::string notes{};
  std::string date{};
  std::string url{};
  std::string signature{};
};

// The update found by the last check, held for the install command.
class Pending {
 public:
  void set(std::optional<Update> update) {
    std::lock_guard guard{m_lock};
    m_update = std::move(update);
  }
  // Takes the update out, leaving none.
  std::optional<Update> take() {
    std::lock_guard guard{m_lock};
    return std::exchange(m_update, std::nullopt);
  }
  std::optional<Update> peek() const {
    std::lock_guard guard{m_lock};
    return m_update;
  }

 private:
  mutable std::mutex m_lock{};
  std::optional<Update> m_update{};
};

}  // namespace zelvo::update
