// Test seam, off by default: with ZELVO_TEST_EVENTS=1 the shell writes the page's lifecycle
// (loads, engine worker messages, console output, message boxes, windows) to standard error,
// one line per event: "zelvo-test: <window label> <kind> <text>". Tests under xvfb-run read it.
// With it, ZELVO_TEST_SCRIPT may name a script file that every window runs after the page's own
// scripts (a test's driver: it reads the page and reports through console.log).
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace zelvo::platform {

bool test_events_on();
void test_event(const std::string& label, const std::string& kind, const std::string& text);
// Puts the reporting user script and its message handler into a view's content manager.
void add_test_seam(WebKitUserContentManager* content, const std::string& label);

}  // namespace zelvo::platform
