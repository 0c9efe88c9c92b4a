// Loaded by the web process: gives the app's own page zelvoFile(path, done), which asks the
// program for a runtime file and calls done(buffer) with its bytes, read from the memory file
// the program sends, or done(null, reason).
#include <gio/gunixfdlist.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>

namespace {

WebKitWebExtension* extension = nullptr;
std::string page_prefix;  // the app's page addresses start with it

void answer(JSCValue* done, JSCValue* buffer, const char* reason) {
  JSCContext* context = jsc_value_get_context(done);
  JSCValue* none = jsc_value_new_null(context);
  JSCValue* why = reason ? jsc_value_new_string(context, reason) : jsc_value_new_null(context);
  JSCValue* result = jsc_value_function_call(done, JSC_TYPE_VALUE, buffer ? buffer : none,
                                             JSC_TYPE_VALUE, why, G_TYPE_NONE);
  if (result) g_object_unref(result);
  g_object_unref(why);
  g_object_unref(none);
}

JSCValue* mapped(JSCContext* context, WebKitUserMessage* reply) {
  GVariant* params = webkit_user_message_get_parameters(reply);
  GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE_UINT64) || !fds ||
      g_unix_fd_list_get_length(fds) != 1)
    return nullptr;
  gsize size = g_variant_get_uint64(params);
  int fd = g_unix_fd_list_get(fds, 0, nullptr);
  if (fd < 0) return nullptr;
  // A buffer of JavaScript's own, read into: one that wraps other memory would take the web
  // process out of its protected heap, which it refuses (it ends the process).
  JSCValue* array =
      size ? jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size) : nullptr;
  gsize length = 0;
  auto* into = static_cast<char*>(array ? jsc_value_typed_array_get_data(array, &length) : nullptr);
  gsize at = 0;
  while (into && length == size && at < size) {
    ssize_t n = pread(fd, into + at, size - at, static_cast<off_t>(at));
    if (n <= 0) break;
    at += static_cast<gsize>(n);
  }
  close(fd);
  JSCValue* buffer = at == size && size ? jsc_value_typed_array_get_buffer(array) : nullptr;
  if (array) g_object_unref(array);
  return buffer;
}

void replied_cb(GObject* source, GAsyncResult* result, gpointer data) {
  auto* done = static_cast<JSCValue*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_extension_send_message_to_context_finish(
      WEBKIT_WEB_EXTENSION(source), result, &error);
  JSCValue* buffer = nullptr;
  std::string reason = "no answer";
  if (reply && std::strcmp(webkit_user_message_get_name(reply), "zelvo-file") == 0) {
    buffer = mapped(jsc_value_get_context(done), reply);
    if (!buffer) reason = "unreadable answer";
  } else if (reply) {
    GVariant* params = webkit_user_message_get_parameters(reply);
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE_STRING))
      reason = g_variant_get_string(params, nullptr);
  } else if (error) {
    reason = error->message;
  }
  answer(done, buffer, buffer ? nullptr : reason.c_str());
  if (buffer) g_object_unref(buffer);
  if (reply) g_object_unref(reply);
  if (error) g_error_free(error);
  g_object_unref(done);
}

void ask_cb(const char* path, JSCValue* done, gpointer) {
  if (!path || !jsc_value_is_function(done)) return;
  auto* message = webkit_user_message_new("zelvo-file", g_variant_new_string(path));
  webkit_web_extension_send_message_to_context(extension, message, nullptr, replied_cb,
                                               g_object_ref(done));
}

void cleared_cb(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  const char* uri = webkit_frame_get_uri(frame);
  if (!webkit_frame_is_main_frame(frame) || !uri || page_prefix.empty() ||
      std::strncmp(uri, page_prefix.c_str(), page_prefix.size()) != 0)
    return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* ask = jsc_value_new_function(context, "zelvoFile", G_CALLBACK(ask_cb), nullptr, nullptr,
                                         G_TYPE_NONE, 2, G_TYPE_STRING, JSC_TYPE_VALUE);
  jsc_context_set_value(context, "zelvoFile", ask);
  g_object_unref(ask);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* web_extension, GVariant* data) {
  extension = web_extension;
  if (data && g_variant_is_of_type(data, G_VARIANT_TYPE_STRING))
    page_prefix = g_variant_get_string(data, nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(cleared_cb), nullptr);
}
