/*
 * Writes events as single lines to standard error and makes a page report its own. The script that
 * add_test_seam injects posts objects with a kind and a text to the zelvoTest handler; message_cb
 * turns both into strings and passes them to test_event, which native code calls directly as well.
 * The switch is checked in test_event, while add_test_seam installs its scripts without looking at
 * it.
 */
#include "platform/test_events.hpp"

#include <jsc/jsc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zelvo::platform {

namespace {

// Reports console output, uncaught errors and the messages of every worker the page starts.
constexpr const char* seam_script = R"JS((() => {
  const post = (m) => { try { window.webkit.messageHandlers.zelvoTest.postMessage(m); } catch (e) {} };
  const text = (v) => { try { return typeof v === 'string' ? v : (v instanceof Error ? String(v) : JSON.stringify(v)); } catch (e) { return String(v); } };
  for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
    const original = console[level];
    console[level] = function (...args) {
      post({kind: 'console', text: level + ': ' + args.map(text).join(' ')});
      return original.apply(this, args);
    };
  }
  window.addEventListener('error', (e) => post({kind: 'console', text: 'uncaught: ' + e.message + ' (' + e.filename + ':' + e.lineno + ')'}));
  window.addEventListener('unhandledrejection', (e) => post({kind: 'console', text: 'unhandled rejection: ' + text(e.reason)}));
  const Base = window.Worker;
  if (!Base) return;
  window.Worker = class extends Base {
    constructor(url, options) {
      // The name has the engine worker keep the times of its start's stages.
      super(url, Object.assign({}, options, {name: ((options && options.name) ? options.name + ' ' : '') + 'zelvo-marks'}));
      const from = String(url);
      post({kind: 'worker-started', text: from});
      this.addEventListener('message', (e) => {
        const d = e.data;
        if (!d || typeof d !== 'object' || typeof d.type !== 'string') return;
        if (d.type === 'progress') post({kind: 'worker-progress', text: String(d.pct)});
        else if (d.type === 'ready') {
          if (Array.isArray(d.marks)) post({kind: 'worker-marks', text: JSON.stringify({origin: d.origin, marks: d.marks})});
          post({kind: 'worker-ready', text: from + (d.snapshot ? ' snapshot' : '')});
        }
        else if (d.type === 'fatal') post({kind: 'worker-fatal', text: String(d.msg)});
      });
      this.addEventListener('error', (e) => post({kind: 'worker-error', text: String(e.message || 'error') + ' ' + from}));
    }
  };
})();)JS";

// Keeps an event on one line whatever the page sent: a text of "a", a newline and "b" leaves as
// four characters, with a backslash and an n in the middle.
std::string one_line(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out.push_back(c);
  }
  return out;
}

void message_cb(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  const char* label = static_cast<const char*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // The page can post any value, so one that has no properties to read is dropped here.
  if (!jsc_value_is_object(value)) return;
  // A missing property comes back as the undefined value, not as a null pointer, and is reported
  // as the word "undefined".
  JSCValue* kind = jsc_value_object_get_property(value, "kind");
  JSCValue* text = jsc_value_object_get_property(value, "text");
  char* kind_text = jsc_value_to_string(kind);
  char* text_text = jsc_value_to_string(text);
  test_event(label, kind_text ? kind_text : "", text_text ? text_text : "");
  // The two strings and the two property values belong to this function; the value itself belongs
  // to the result and is not released.
  g_free(kind_text);
  g_free(text_text);
  g_object_unref(kind);
  g_object_unref(text);
}

}  // namespace

bool test_events_on() {
  // The environment is read on the first call only, so a later change has no effect. Just the
  // exact value "1" counts; unset or "true" means off.
  static const bool on = [] {
    const char* value = std::getenv("ZELVO_TEST_EVENTS");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return on;
}

void test_event(const std::string& label, const std::string& kind, const std::string& text) {
  if (!test_events_on()) return;
  static std::mutex lock;
  // An empty label becomes "-" so that the fields keep their places: label "", kind "print", text
  // "a.pdf" gives "zelvo-test: - print a.pdf".
  std::string line = "zelvo-test: " + (label.empty() ? std::string{"-"} : label) + " " + kind +
                     " " + one_line(text) + "\n";
  // Events can come from several threads; the lock keeps their lines from mixing. The line is
  // built before it, so only the writing is serialized.
  std::lock_guard guard{lock};
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void add_test_seam(WebKitUserContentManager* content, const std::string& label) {
  // Injected at document start because console and Worker must be wrapped before the page's own
  // scripts use them.
  auto* script =
      webkit_user_script_new(seam_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // A test's own driver script (ZELVO_TEST_SCRIPT names its file), run after the page's scripts.
  if (const char* driver = std::getenv("ZELVO_TEST_SCRIPT")) {
    gchar* source = nullptr;
    // A driver file that cannot be read is skipped without a report.
    if (g_file_get_contents(driver, &source, nullptr, nullptr)) {
      auto* extra =
          webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, extra);
      webkit_user_script_unref(extra);
      g_free(source);
    }
  }
  webkit_user_content_manager_register_script_message_handler(content, "zelvoTest");
  // The part after the two colons must match the registered handler name. The connection owns a
  // copy of the label, since the handler runs long after the caller's string may be gone, and
  // frees it when it is destroyed.
  g_signal_connect_data(
      content, "script-message-received::zelvoTest", G_CALLBACK(message_cb),
      g_strdup(label.c_str()), [](gpointer data, GClosure*) { g_free(data); }, GConnectFlags{});
}

}  // namespace zelvo::platform
