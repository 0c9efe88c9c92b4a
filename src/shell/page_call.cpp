/*
 * Hands scripts from any thread to the main thread, with at most one drain task pending or running
 * however many scripts arrive.
 */
#include "shell/page_call.hpp"

#include <utility>

namespace zelvo::shell {

page_call_queue::page_call_queue(std::function<void(std::function<void()>)> post,
                                 std::function<void(const std::string&)> evaluate)
    : m_post{std::move(post)}, m_evaluate{std::move(evaluate)} {}

void page_call_queue::push(std::string script) {
  bool schedule = false;
  {
    std::lock_guard guard{m_lock};
    m_scripts.push_back(std::move(script));
    schedule = !std::exchange(m_scheduled, true);
  }
  // The task holds a bare pointer to the queue, which must therefore outlive it.
  if (schedule) m_post([this] { drain(); });
}

void page_call_queue::drain() {
  for (;;) {
    std::string script;
    {
      std::lock_guard guard{m_lock};
      if (m_scripts.empty()) {
        // Cleared under the same lock as the empty check; otherwise a push in between would
        // schedule nothing and strand its script.
        m_scheduled = false;
        return;
      }
      script = std::move(m_scripts.front());
      m_scripts.pop_front();
    }
    // Runs unlocked, so evaluation may itself push.
    m_evaluate(script);
  }
}

}  // namespace zelvo::shell
