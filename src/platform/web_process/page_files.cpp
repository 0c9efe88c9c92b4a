// Loaded by the web process: gives the app's own page zelvoFile(path, done), which asks the
// program for a runtime file and calls done(buffer) with its bytes, read from the memory file
// the program sends, or done(null, reason).
#include <gio/gunixfdlist.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>

#include "platform/web_process/protocol.hpp"

namespace {

// Set once when the module is loaded; ask_cb sends its messages through it.
WebKitWebExtension* extension = nullptr;
// Stays empty until the version has matched.
std::string page_prefix;  // the app's page addresses start with it

// Calls done(buffer, reason) with null in the place of whichever is missing, so the page can tell
// success by its first argument.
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

// A file being read into a buffer of JavaScript's own, on a worker thread: the page's main
// thread only makes the buffer (one that wraps other memory would take the web process out of
// its protected heap, which it refuses by ending the process) and hands it over.
struct reading {
  // Holds its own reference, released in free_reading_cb.
  JSCValue* done;
  JSCValue* array{nullptr};
  // Points into the array's memory, so the array must stay referenced for as long as the thread
  // writes.
  char* into{nullptr};
  gsize size{0};
  int fd{-1};
  // Written by the worker thread and read in read_cb, which runs only after the task has returned.
  bool whole{false};
};

// Also cleans up a half-filled reading, when read_reply gives up before a task exists.
void free_reading_cb(gpointer data) {
  auto* file = static_cast<reading*>(data);
  if (file->fd >= 0) close(file->fd);
  if (file->array) g_object_unref(file->array);
  g_object_unref(file->done);
  delete file;
}

void read_in_thread(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto& file = *static_cast<reading*>(data);
  gsize at = 0;
  while (at < file.size) {
    // An explicit offset is used because a descriptor received from another process shares its
    // file position with the sender. A short read just goes round again: of 10 bytes, 6 and then
    // 4.
    ssize_t n = pread(file.fd, file.into + at, file.size - at, static_cast<off_t>(at));
    // An error or an early end of the file stops the loop with at below size, which leaves whole
    // false.
    if (n <= 0) break;
    at += static_cast<gsize>(n);
  }
  file.whole = at == file.size;
  // The task succeeds even after a short read; the outcome travels in whole.
  g_task_return_boolean(task, TRUE);
}

void read_cb(GObject*, GAsyncResult* result, gpointer) {
  auto& file = *static_cast<reading*>(g_task_get_task_data(G_TASK(result)));
  JSCValue* buffer = file.whole ? jsc_value_typed_array_get_buffer(file.array) : nullptr;
  answer(file.done, buffer, buffer ? nullptr : "unreadable answer");
  if (buffer) g_object_unref(buffer);
}

// Starts reading the file the reply carries; false when it carries none.
bool read_reply(JSCValue* done, WebKitUserMessage* reply) {
  GVariant* params = webkit_user_message_get_parameters(reply);
  GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
  // Exactly one descriptor and a size above zero are required, so a reply for an empty file counts
  // as carrying none.
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE_UINT64) || !fds ||
      g_unix_fd_list_get_length(fds) != 1 || !g_variant_get_uint64(params))
    return false;
  auto* file = new reading{static_cast<JSCValue*>(g_object_ref(done))};
  file->size = g_variant_get_uint64(params);
  // The list hands out a duplicate, which this reading must close itself; the reply can therefore
  // be released while the thread still reads.
  file->fd = g_unix_fd_list_get(fds, 0, nullptr);
  file->array =
      jsc_value_new_typed_array(jsc_value_get_context(done), JSC_TYPED_ARRAY_UINT8, file->size);
  gsize length = 0;
  if (file->array)
    file->into = static_cast<char*>(jsc_value_typed_array_get_data(file->array, &length));
  // The thread writes size bytes through into, so the array must have exactly that length.
  if (file->fd < 0 || !file->into || length != file->size) {
    free_reading_cb(file);
    return false;
  }
  GTask* task = g_task_new(nullptr, nullptr, read_cb, nullptr);
  // From here the task owns the reading and frees it after read_cb.
  g_task_set_task_data(task, file, free_reading_cb);
  g_task_run_in_thread(task, read_in_thread);
  // The running thread keeps its own reference to the task.
  g_object_unref(task);
  return true;
}

// Either answers the page here or leaves that to read_cb, so done is called once per request. The
// reference to done taken in ask_cb ends here; a started reading holds another.
void replied_cb(GObject* source, GAsyncResult* result, gpointer data) {
  auto* done = static_cast<JSCValue*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_extension_send_message_to_context_finish(
      WEBKIT_WEB_EXTENSION(source), result, &error);
  std::string reason = "no answer";
  bool reading = false;
  if (reply &&
      std::strcmp(webkit_user_message_get_name(reply), zelvo::platform::page_files::request) == 0) {
    reading = read_reply(done, reply);
    reason = "unreadable answer";
  } else if (reply) {
    // A reply under another name is a refusal, and its string, if it has one, becomes the reason.
    GVariant* params = webkit_user_message_get_parameters(reply);
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE_STRING))
      reason = g_variant_get_string(params, nullptr);
  } else if (error) {
    reason = error->message;
  }
  if (!reading) answer(done, nullptr, reason.c_str());
  if (reply) g_object_unref(reply);
  if (error) g_error_free(error);
  g_object_unref(done);
}

void ask_cb(const char* path, JSCValue* done, gpointer) {
  // Without a function to call there is no way to report anything, so the request is dropped.
  if (!path || !jsc_value_is_function(done)) return;
  auto* message =
      webkit_user_message_new(zelvo::platform::page_files::request, g_variant_new_string(path));
  webkit_web_extension_send_message_to_context(extension, message, nullptr, replied_cb,
                                               g_object_ref(done));
}

// Runs for each fresh window object, since a function set on the previous one does not carry over.
// Only a main frame whose address starts with the prefix gets zelvoFile; the check for an empty
// prefix matters because comparing zero characters would match any address.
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

// WebKit finds this entry point by its name, hence the C linkage.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* web_extension, GVariant* data) {
  extension = web_extension;
  const char* prefix = nullptr;
  const char* version = nullptr;
  if (data && g_variant_is_of_type(data, G_VARIANT_TYPE("(ss)")))
    g_variant_get(data, "(&s&s)", &prefix, &version);
  // Missing or differently typed data leaves version null and ends here too, before the signal is
  // connected, so the page never sees zelvoFile.
  if (!version || std::strcmp(version, zelvo::platform::page_files::version) != 0) return;
  // The prefix points into data, so it is copied to outlast this call.
  page_prefix = prefix;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(cleared_cb), nullptr);
}
