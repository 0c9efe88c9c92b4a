// The app scheme: each request is answered from the embedded asset store.
#include <cstdint>
#include <string>

#include "platform/gtk_app.hpp"
#include "platform/scheme_response.hpp"
#include "platform/test_events.hpp"
#include "shell/asset_store.hpp"
#include "zelvo/config.hpp"

namespace zelvo::platform {

namespace {

// Sends a reply for both the direct and the worker path. The policy header is added only when the
// asset has one, and no-cache makes the web view check again before it reuses a stored copy.
void finish(WebKitURISchemeRequest* request, shell::assets::response reply) {
  header_list headers{{"Cache-Control", "no-cache"}};
  if (!reply.csp.empty()) headers.emplace_back("Content-Security-Policy", reply.csp);
  finish_request(request, reply.status, reply.content_type, headers, std::move(reply.body));
}

void free_key_cb(gpointer data) { delete static_cast<std::string*>(data); }

// An item of exactly 262144 bytes already goes to the worker, since the test for the direct path
// is "less than".
constexpr std::uint64_t large_file = 256 * 1024;

// Runs on the worker thread and touches only the key and the asset store; the request is left to
// decoded_cb on the main loop. The deleter handed over with the reply frees it if nobody collects
// it from the task.
void decode_in_thread(GTask* task, gpointer, gpointer data, GCancellable*) {
  const auto& key = *static_cast<std::string*>(data);
  auto* reply = new shell::assets::response{shell::assets::serve(shell::assets::embedded(), key)};
  g_task_return_pointer(task, reply,
                        [](gpointer p) { delete static_cast<shell::assets::response*>(p); });
}

void decoded_cb(GObject*, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<WebKitURISchemeRequest*>(data);
  // Propagating the pointer passes ownership to this function, hence the delete after the reply
  // has been sent.
  auto* reply =
      static_cast<shell::assets::response*>(g_task_propagate_pointer(G_TASK(result), nullptr));
  if (reply) {
    if (test_events_on())
      test_event("", "asset-decoded", webkit_uri_scheme_request_get_path(request));
    finish(request, std::move(*reply));
    delete reply;
  } else {
    finish(request, {500, "text/plain; charset=utf-8", {}, "Damaged asset"});
  }
  // Gives back the reference that app_request_cb took when it created the task.
  g_object_unref(request);
}

void app_request_cb(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // The parts stay percent-encoded here, so the path is unescaped exactly once below: /a%2520b
  // becomes /a%20b and not "/a b".
  GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr) : nullptr;
  const char* host = parsed ? g_uri_get_host(parsed) : nullptr;
  if (!parsed || !host || std::string_view{host} != config::app_host) {
    if (parsed) g_uri_unref(parsed);
    finish(request, {404, "text/plain; charset=utf-8", {}, "Not found"});
    return;
  }
  char* path = g_uri_unescape_string(g_uri_get_path(parsed), nullptr);
  g_uri_unref(parsed);
  // Unescaping gives null for a malformed path. That case and an empty path are both treated as
  // "/", so they get the index page.
  std::string key = path && *path ? path : "/";
  g_free(path);
  if (key == "/") key = "/index.html";
  if (test_events_on()) test_event("", "asset-request", key);
  const auto* item = shell::assets::find(shell::assets::embedded(), key);
  if (!item || item->size < large_file) {
    finish(request, shell::assets::serve(shell::assets::embedded(), key));
    return;
  }
  // Large files are decompressed on a worker thread; the main loop finishes the request.
  GTask* task = g_task_new(nullptr, nullptr, decoded_cb, g_object_ref(request));
  // The task owns its own copy of the key, because the local string is gone before the worker
  // finishes.
  g_task_set_task_data(task, new std::string{key}, free_key_cb);
  g_task_run_in_thread(task, decode_in_thread);
  // The running task holds its own reference until decoded_cb has returned.
  g_object_unref(task);
}

}  // namespace

// Registering the scheme as secure lets its pages count as a secure origin, and as CORS-enabled
// lets cross-origin requests address it.
void register_app_scheme(WebKitWebContext* context) {
  std::string scheme{config::app_scheme};
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), app_request_cb, nullptr, nullptr);
  auto* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace zelvo::platform
