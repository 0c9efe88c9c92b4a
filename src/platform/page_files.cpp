/*
 * Turns embedded assets into sealed memory files and passes their descriptors to the web process
 * in replies to user messages. enable_page_files sets up the context, then decode_ahead starts on
 * the listed files before a request comes. A GTask worker decodes each job, and decoded_cb brings
 * it back to the main loop, where waiting messages are answered. A request takes over a job from
 * `ahead` or starts its own. `ahead` and `queued` have no lock: the worker touches just its own
 * job, so the rest must stay on the main loop's thread.
 */
#include "platform/page_files.hpp"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/test_events.hpp"
#include "platform/web_process/protocol.hpp"
#include "shell/asset_store.hpp"
#include "zelvo/config.hpp"

namespace zelvo::platform {

namespace {

constexpr std::string_view message_name = page_files::request;
constexpr std::string_view handed_folder = "/py/";
// In bytes, checked before the path is looked up; a path of exactly 256 still passes.
constexpr std::size_t longest_path = 256;
constexpr std::string_view module_name = "libzelvo_page_files.so";
constexpr std::uint32_t largest_file = 256u << 20;

// The 18 bytes are a gzip header (10) plus its trailer (8), so gunzip can read the last four bytes
// without a check of its own.
bool is_gzip(const std::string& data) {
  return data.size() >= 18 && static_cast<unsigned char>(data[0]) == 0x1f &&
         static_cast<unsigned char>(data[1]) == 0x8b;
}

// One whole gzip member, inflated; none when it is damaged.
std::optional<std::string> gunzip(const std::string& packed) {
  GZlibDecompressor* inflater = g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP);
  // The trailer ends with the inflated size, low byte first: 00 00 10 00 gives 0x10 << 16 =
  // 1048576. The top byte is widened to unsigned first, as shifting it by 24 as an int could
  // overflow.
  const auto* tail = reinterpret_cast<const unsigned char*>(packed.data() + packed.size() - 4);
  std::uint32_t size = tail[0] | tail[1] << 8 | tail[2] << 16 | std::uint32_t{tail[3]} << 24;
  // The size comes from the data itself, so it is bounded before it decides an allocation; 256u <<
  // 20 is 268435456 bytes.
  if (size > largest_file) return std::nullopt;
  std::string out(size, '\0');
  gsize read = 0, written = 0;
  GConverterResult status =
      g_converter_convert(G_CONVERTER(inflater), packed.data(), packed.size(), out.data(),
                          out.size(), G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
  g_object_unref(inflater);
  // Bytes after the member, or a trailer that disagrees with the real length, count as damage too.
  if (status != G_CONVERTER_FINISHED || read != packed.size() || written != out.size())
    return std::nullopt;
  return out;
}

// One file being decoded or ready, and the requests waiting for it.
struct job {
  std::string path;
  // Each message carries a reference taken in message_cb and dropped in answer.
  std::vector<WebKitUserMessage*> waiting{};
  // Set by decoded_cb and not by the worker, so message_cb can test it on the main loop without
  // racing the decoding.
  bool done{false};
  // Owned by the job until answer gives it away; -1 before decoding, after a failure and once
  // handed.
  int fd{-1};
  gsize size{0};
  std::string error{};
  // Marks a job from the queue, whose end starts the next one; a job started for a request must
  // not add to that chain.
  bool queued_ahead{false};
  job() = default;
  // A copy would close the same descriptor a second time.
  job(const job&) = delete;
  job& operator=(const job&) = delete;
  ~job() {
    if (fd >= 0) close(fd);
  }
};

// The fast start's files, decoded as the program starts (before the page asks), until asked
// for or until they expire; each goes out once.
std::map<std::string, std::shared_ptr<job>> ahead;
constexpr guint ahead_seconds = 60;
constexpr std::size_t most_ahead = 16;
constexpr std::string_view list_name = "/handed.txt";
// Decoded two at a time, in the order listed (the wasm first): more at once slow the start of
// the web process and the page's own loading (measured), and the page does not ask sooner.
constexpr int ahead_at_once = 2;

// The file of `path` in a sealed memory file.
void decode_in_thread(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto& work = *static_cast<std::shared_ptr<job>*>(data)->get();
  const auto& store = shell::assets::embedded();
  const auto* item = shell::assets::find(store, work.path);
  std::optional<std::string> bytes;
  if (item) bytes = shell::assets::decode(store, *item);
  if (bytes && is_gzip(*bytes)) bytes = gunzip(*bytes);
  // An empty asset is reported as damaged, so a descriptor that goes out always has at least one
  // byte behind it.
  if (!bytes || bytes->empty()) {
    work.error = item ? "Damaged file" : "No such file";
  } else {
    int fd = memfd_create("zelvo-file", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    std::size_t at = 0;
    // A write may take only part of the data, so `at` moves on by what was taken; a failed one
    // leaves it short and the test below then refuses the file.
    while (fd >= 0 && at < bytes->size()) {
      ssize_t n = write(fd, bytes->data() + at, bytes->size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    // Sealed after the last write, since F_SEAL_WRITE would block it. From then on neither side
    // can change the content or length under a mapping.
    if (fd >= 0 && at == bytes->size() &&
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0) {
      work.fd = fd;
      work.size = at;
    } else {
      if (fd >= 0) close(fd);
      work.error = "No memory for the file";
    }
  }
  // TRUE even on failure: the outcome travels in the job's fd and error, and decoded_cb ignores
  // the task's result.
  g_task_return_boolean(task, TRUE);
}

void refuse(WebKitUserMessage* message, const std::string& why) {
  webkit_user_message_send_reply(
      message, webkit_user_message_new(page_files::refusal, g_variant_new_string(why.c_str())));
}

// Answers the requests waiting for `work` (the first gets the memory file itself).
void answer(job& work) {
  for (auto* message : work.waiting) {
    if (work.fd < 0) {
      refuse(message, work.error);
    } else {
      GUnixFDList* fds = g_unix_fd_list_new_from_array(&work.fd, 1);  // takes the descriptor
      // The list owns the descriptor now. Resetting it keeps ~job from closing it again and sends
      // any further waiting message to the refusal branch.
      work.fd = -1;
      std::string name{message_name};
      webkit_user_message_send_reply(
          message,
          webkit_user_message_new_with_fd_list(name.c_str(), g_variant_new_uint64(work.size), fds));
      g_object_unref(fds);
      if (test_events_on()) test_event("", "file-handed", work.path);
      work.error = "Handed already";
    }
    g_object_unref(message);
  }
  work.waiting.clear();
}

// The files still to decode ahead, and the start of one.
std::deque<std::shared_ptr<job>> queued;
void start(const std::shared_ptr<job>& work);

void decoded_cb(GObject*, GAsyncResult*, gpointer data) {
  // Frees the callback's own pointer on return; the task's second one goes through free_job_cb.
  std::unique_ptr<std::shared_ptr<job>> held{static_cast<std::shared_ptr<job>*>(data)};
  auto& work = **held;
  work.done = true;
  // One finished job starts one queued job, so the number decoding ahead stays at two until the
  // queue runs dry.
  if (work.queued_ahead && !queued.empty()) {
    start(queued.front());
    queued.pop_front();
  }
  // With nobody waiting, the finished job stays in `ahead` for message_cb to find, or until
  // expire_cb drops it.
  if (!work.waiting.empty()) {
    answer(work);
    auto found = ahead.find(work.path);
    // The entry may be another job for the same path, started ahead while this one served a second
    // request; that one must stay.
    if (found != ahead.end() && found->second == *held) ahead.erase(found);
  }
}

void free_job_cb(gpointer data) { delete static_cast<std::shared_ptr<job>*>(data); }

// The worker and the callback each get a shared_ptr on the heap, so the job outlives its removal
// from `ahead` while it is being decoded.
void start(const std::shared_ptr<job>& work) {
  GTask* task = g_task_new(nullptr, nullptr, decoded_cb, new std::shared_ptr<job>{work});
  g_task_set_task_data(task, new std::shared_ptr<job>{work}, free_job_cb);
  g_task_run_in_thread(task, decode_in_thread);
  g_object_unref(task);
}

// Not entered in `ahead`: the task alone keeps this job alive until its requests are answered.
std::shared_ptr<job> decode(const std::string& path) {
  auto work = std::make_shared<job>();
  work->path = path;
  start(work);
  return work;
}

gboolean expire_cb(gpointer) {
  // A request may wait for a file still queued: that one is decoded still.
  for (const auto& work : queued)
    if (!work->waiting.empty()) start(work);
  queued.clear();
  // Drops the unclaimed files, whose destructors close the descriptors. A job still decoding lives
  // on through its task and answers whoever waits for it; later requests decode afresh.
  ahead.clear();
  return G_SOURCE_REMOVE;
}

void decode_ahead() {
  const auto& store = shell::assets::embedded();
  const auto* item = shell::assets::find(store, list_name);
  auto list = item ? shell::assets::decode(store, *item) : std::nullopt;
  if (!list) return;
  std::size_t at = 0;
  while (at < list->size() && ahead.size() < most_ahead) {
    std::size_t end = list->find('\n', at);
    if (end == std::string::npos) end = list->size();
    std::string path = list->substr(at, end - at);
    // Steps over the newline. For a last line without one, `at` ends up past the size and the loop
    // stops.
    at = end + 1;
    // Blank lines, paths outside the folder and repeated paths are passed over and don't count
    // towards the limit.
    if (path.compare(0, handed_folder.size(), handed_folder) == 0 && !ahead.count(path)) {
      auto work = std::make_shared<job>();
      work->path = path;
      work->queued_ahead = true;
      ahead.emplace(path, work);
      queued.push_back(work);
    }
  }
  // With A, B and C listed, A and B start here and C stays queued until decoded_cb sees one of
  // them end.
  for (int i = 0; i < ahead_at_once && !queued.empty(); i++) {
    start(queued.front());
    queued.pop_front();
  }
  if (!ahead.empty()) g_timeout_add_seconds(ahead_seconds, expire_cb, nullptr);
}

gboolean message_cb(WebKitWebContext*, WebKitUserMessage* message, gpointer) {
  // FALSE leaves a message of another name to other handlers; TRUE below means it was taken, even
  // when refused.
  if (webkit_user_message_get_name(message) != message_name) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  std::string path;
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE_STRING))
    path = g_variant_get_string(params, nullptr);
  // Parameters that are not a string leave the path empty, which fails the prefix test. "/py/../x"
  // has the prefix but is refused for its "/..".
  if (path.size() > longest_path || path.compare(0, handed_folder.size(), handed_folder) != 0 ||
      path.find("/..") != std::string::npos) {
    refuse(message, "Not a runtime file");
    return TRUE;
  }
  auto found = ahead.find(path);
  // A job has one descriptor to give, so a job that already has a waiting request is not shared:
  // the second request gets a decoding of its own.
  auto work = found != ahead.end() && found->second->waiting.empty() ? found->second : decode(path);
  // The reply may come long after this handler returns, so the message needs its own reference.
  work->waiting.push_back(WEBKIT_USER_MESSAGE(g_object_ref(message)));
  if (work->done) {
    answer(*work);
    if (found != ahead.end() && found->second == work) ahead.erase(found);
  }
  return TRUE;
}

// The folder of our web process module: beside the program (a build) or where it is installed.
std::optional<std::filesystem::path> module_folder() {
  std::error_code failed;
  auto self = std::filesystem::read_symlink("/proc/self/exe", failed);
  std::filesystem::path places[] = {self.parent_path() / "web-process", ZELVO_WEB_PROCESS_DIR};
  for (const auto& place : places) {
    // If the program's own path could not be read, `failed` is still set and the first place is
    // skipped, as it would be relative to the working directory. Clearing it lets the installed
    // folder be tried.
    if (!failed && std::filesystem::is_regular_file(place / module_name, failed)) return place;
    failed.clear();
  }
  return std::nullopt;
}

}  // namespace

void enable_page_files(WebKitWebContext* context) {
  // The variable's presence is enough, whatever its value.
  if (std::getenv("ZELVO_NO_PAGE_FILES")) return;
  auto folder = module_folder();
  if (!folder) return;
  // The folder and the start data are read when a web process starts, so both must be set before
  // the context launches one.
  webkit_web_context_set_web_extensions_directory(context, folder->c_str());
  std::string prefix =
      std::string{config::app_scheme} + "://" + std::string{config::app_host} + "/";
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new("(ss)", prefix.c_str(), page_files::version));
  g_signal_connect(context, "user-message-received", G_CALLBACK(message_cb), nullptr);
  decode_ahead();
}

}  // namespace zelvo::platform
