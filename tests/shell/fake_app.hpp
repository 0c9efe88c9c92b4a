// An application without windows that records what the portable code asks of it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "shell/app.hpp"

namespace zelvo::test {

// Keeps window state and recorded calls in public vectors and maps that a test can preset and read
// back. The windows map ties the methods together: open_window adds a label, has_window and
// page_call look labels up, and a test may insert one directly to pretend a window is open.
class fake_app final : public shell::app {
 public:
  std::vector<std::string> page_calls;
  std::vector<std::string> opened;  // "label address WxH"
  std::vector<std::string> focused;
  std::vector<std::string> external;
  std::vector<std::string> messages;  // "title|text|parent"
  std::map<std::string, std::string> titles;
  std::map<std::string, bool> windows;
  bool menu_installed{false};
  // Set this before the call under test to make open_window fail for every label.
  bool fail_open{false};
  std::function<void(const std::string&)> menu_handler;

  void page_call(std::string script) override {
    // A script is kept only while windows has the key "main", so an empty page_calls may also mean
    // there was no main window.
    if (windows.count("main")) page_calls.push_back(std::move(script));
  }
  // The task runs to its end on the calling thread, so its effects are visible as soon as this
  // returns.
  void run_on_main(std::function<void()> task) override { task(); }
  shell::state_registry& state() override { return m_state; }
  void set_menu(const std::vector<shell::menu>&,
                std::function<void(const std::string&)> on_event) override {
    menu_installed = true;
    menu_handler = std::move(on_event);
  }
  shell::result<void> open_window(const std::string& label, const std::string& address, int w,
                                  int h) override {
    // Both failures return before anything is recorded, so opened lists successful openings only.
    if (fail_open) return shell::error{"no display"};
    if (windows.count(label)) return shell::error{"taken"};
    windows[label] = true;
    opened.push_back(label + " " + address + " " + std::to_string(w) + "x" + std::to_string(h));
    return {};
  }
  // Only the presence of the key counts, not the bool stored under it.
  bool has_window(const std::string& label) const override { return windows.count(label) > 0; }
  void focus_window(const std::string& label) override { focused.push_back(label); }
  void set_window_title(const std::string& label, const std::string& title) override {
    titles[label] = title;
  }
  std::optional<std::string> window_uri(const std::string&) const override { return std::nullopt; }
  std::optional<std::filesystem::path> default_folder() const override { return std::nullopt; }
  shell::result<void> open_external(const std::string& uri) override {
    external.push_back(uri);
    return {};
  }
  void show_message(const std::string& title, const std::string& text,
                    const std::string& parent) override {
    messages.push_back(title + "|" + text + "|" + parent);
  }

 private:
  shell::state_registry m_state;
};

}  // namespace zelvo::test
