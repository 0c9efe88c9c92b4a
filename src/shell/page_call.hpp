// The page-call queue: scripts from any thread, evaluated on the main thread in arrival order.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace zelvo::shell {

class page_call_queue {
 public:
  // `post` schedules a task on the main thread (tasks run in the order posted); `evaluate` runs
  // one script there.
  page_call_queue(std::function<void(std::function<void()>)> post,
                  std::function<void(const std::string&)> evaluate);

  // Any thread: queues the script; the main thread evaluates it after every earlier one.
  void push(std::string script);

 private:
  void drain();

  std::function<void(std::function<void()>)> m_post;
  std::function<void(const std::string&)> m_evaluate;
  std::mutex m_lock{};
  std::deque<std::string> m_scripts{};
  bool m_scheduled{false};
};

}  // namespace zelvo::shell
