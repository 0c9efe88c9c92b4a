/*
 * Runs page_call_queue against a main loop on a thread of its own. The queue gets two callbacks:
 * one posts a task to the loop, the other records the script it is given. The tests push scripts,
 * call flush() to wait for the loop, and only then read the record, so the record itself needs no
 * lock.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <thread>

#include "shell/page_call.hpp"

namespace {

// A main loop on a thread of its own: tasks run there in the order posted.
class test_loop {
 public:
  test_loop() : m_thread{[this] { run(); }} {}
  ~test_loop() {
    // An empty task is the stop signal. It queues behind the tasks posted earlier, so those still
    // run before the join returns.
    post({});
    m_thread.join();
  }
  void post(std::function<void()> task) {
    std::lock_guard guard{m_lock};
    m_tasks.push_back(std::move(task));
    m_ready.notify_one();
  }
  std::thread::id id() const { return m_thread.get_id(); }
  // Waits until every task posted so far has run.
  void flush() {
    std::mutex done_lock;
    std::condition_variable done;
    bool finished = false;
    post([&] {
      // Notifying under the lock keeps flush() from returning, and destroying done, while
      // notify_one() is still using it.
      std::lock_guard guard{done_lock};
      finished = true;
      done.notify_one();
    });
    std::unique_lock wait{done_lock};
    done.wait(wait, [&] { return finished; });
  }

 private:
  void run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock guard{m_lock};
        m_ready.wait(guard, [this] { return !m_tasks.empty(); });
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
      }
      if (!task) return;
      // The task runs with m_lock released, so it can call post() itself without a deadlock.
      task();
    }
  }
  std::mutex m_lock;
  std::condition_variable m_ready;
  std::deque<std::function<void()>> m_tasks;
  // Declared last so that the lock, the condition and the deque exist before run() starts to use
  // them.
  std::thread m_thread;
};

TEST(PageCall, ScriptsFromManyThreadsRunOnTheMainThreadInArrivalOrder) {
  test_loop loop;
  std::vector<std::string> ran;  // touched only on the loop's thread
  bool off_main = false;
  zelvo::shell::page_call_queue queue{
      [&](std::function<void()> task) { loop.post(std::move(task)); },
      [&](const std::string& script) {
        if (std::this_thread::get_id() != loop.id()) off_main = true;
        ran.push_back(script);
      }};

  constexpr int threads = 8, per_thread = 500;
  std::vector<std::thread> callers;
  for (int t = 0; t < threads; ++t) {
    callers.emplace_back([&queue, t] {
      for (int i = 0; i < per_thread; ++i) queue.push(std::to_string(t) + ":" + std::to_string(i));
    });
  }
  for (auto& caller : callers) caller.join();
  // The callers have finished, so this waits behind the tasks their pushes posted.
  loop.flush();

  EXPECT_FALSE(off_main);
  ASSERT_EQ(ran.size(), std::size_t{threads * per_thread});
  // A missing entry starts at 0. For "3:17", next[3] must be 17 and then becomes 18. Together with
  // the total of 8 * 500 = 4000, this rules out lost and repeated scripts.
  std::map<int, int> next;
  for (const auto& script : ran) {
    auto colon = script.find(':');
    int t = std::stoi(script.substr(0, colon));
    int i = std::stoi(script.substr(colon + 1));
    EXPECT_EQ(i, next[t]) << "thread " << t << " out of order";
    next[t] = i + 1;
  }
}

TEST(PageCall, OneThreadKeepsItsExactOrderAcrossDrains) {
  test_loop loop;
  std::vector<std::string> ran;
  zelvo::shell::page_call_queue queue{
      [&](std::function<void()> task) { loop.post(std::move(task)); },
      [&](const std::string& script) { ran.push_back(script); }};
  std::vector<std::string> sent;
  for (int i = 0; i < 1000; ++i) {
    sent.push_back("s" + std::to_string(i));
    queue.push(sent.back());
    // Flushes at 0, 97, 194 and so on up to 970 let the loop catch up in mid-run, so later pushes
    // have to get it going again.
    if (i % 97 == 0) loop.flush();
  }
  loop.flush();
  EXPECT_EQ(ran, sent);
}

TEST(PageCall, ScriptQueuedWhileEvaluatingRunsAfterIt) {
  test_loop loop;
  std::vector<std::string> ran;
  // The callback needs the queue it is itself passed to, so it goes through a pointer that is set
  // before the first push.
  zelvo::shell::page_call_queue* self = nullptr;
  zelvo::shell::page_call_queue queue{
      [&](std::function<void()> task) { loop.post(std::move(task)); },
      [&](const std::string& script) {
        ran.push_back(script);
        if (script == "first") self->push("from inside");
      }};
  self = &queue;
  queue.push("first");
  queue.push("second");
  loop.flush();
  // The push from inside may post a task behind the first flush; the second flush waits for that
  // one.
  loop.flush();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "from inside"}));
}

}  // namespace
