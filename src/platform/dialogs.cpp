// Native open and save dialogs of the exercise file commands (GtkFileChooserNative, so a desktop
// portal is used where there is one).
//
// A command task asks from its pool thread; the dialog runs on the main thread and the task waits
// for the answer. Test seam, off by default: ZELVO_TEST_OPEN_PATH and ZELVO_TEST_SAVE_PATH, when
// set, answer the dialog with their value without showing it (an empty value cancels); with
// ZELVO_TEST_EVENTS=1 each dialog is reported as a "dialog" event.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "commands/file_names.hpp"
#include "commands/shell_glue.hpp"
#include "platform/gtk_app.hpp"
#include "platform/print.hpp"
#include "platform/test_events.hpp"
#if ZELVO_HAVE_UPDATER
#include "update/commands.hpp"
#endif

namespace zelvo::platform {

namespace {

using commands::dialog_answer;

// One question to the user and its answer. It is shared by the waiting pool thread, the
// main-thread task, the dialog's signal and cancel_pending, so it lives until the last of them
// lets go.
struct pending_dialog {
  std::promise<dialog_answer> answer;
  std::once_flag once;

  // The first answer wins and later ones are dropped. A promise throws when it is set twice, which
  // could happen when cancel_pending runs and the dialog then responds as well.
  void give(dialog_answer a) {
    std::call_once(once, [&] { answer.set_value(std::move(a)); });
  }
};

// Signal data is a raw pointer, so this small heap object carries a shared_ptr through it and
// keeps the promise alive for as long as the handler is connected.
struct dialog_closure {
  std::shared_ptr<pending_dialog> pending;
};

void free_closure_cb(gpointer data, GClosure*) { delete static_cast<dialog_closure*>(data); }

// Runs on the main thread when the dialog closes and wakes the thread waiting in run. Any response
// other than accept, such as closing the window, counts as a cancel.
void response_cb(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto& pending = *static_cast<dialog_closure*>(data)->pending;
  if (response != GTK_RESPONSE_ACCEPT) {
    pending.give(std::monostate{});
  } else {
    GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
    // The path is null when the chosen place has no local path; the user then gets an error text
    // instead of a file.
    char* path = file ? g_file_get_path(file) : nullptr;
    if (path)
      pending.give(std::filesystem::path{path});
    else
      pending.give(std::string{"το αρχείο που διάλεξες δεν είναι σε τοπικό δίσκο"});
    g_free(path);
    if (file) g_object_unref(file);
  }
  // No window owns a native dialog, so the reference from its creation is dropped here. `pending`
  // must not be used after this line, as the closure that holds it may go with the dialog.
  g_object_unref(dialog);
}

// Uses the same globs as add_filter, so the reported event shows the patterns that the chooser
// receives.
std::string describe(const std::optional<commands::file_filter>& filter) {
  if (!filter) return "none";
  std::string text = filter->name + ":";
  for (const auto& e : filter->extensions) text += " " + commands::case_insensitive_glob(e);
  return text;
}

// An open dialog has the system's plain title; a save dialog says what it saves.
constexpr const char* open_title = "Άνοιγμα";

// The PDF title depends on an exact match with the filter that pdf_page sends: the name "PDF" and
// the single extension "pdf". If either side changes alone, the export dialog gets the exercise
// title.
const char* save_title(const commands::save_dialog_request& request) {
  const bool pdf = request.filter && request.filter->name == "PDF" &&
                   request.filter->extensions == std::vector<std::string>{"pdf"};
  return pdf ? "Εξαγωγή σε PDF" : "Αποθήκευση άσκησης";
}

void add_filter(GtkFileChooser* chooser, const std::optional<commands::file_filter>& filter) {
  if (!filter) return;
  GtkFileFilter* f = gtk_file_filter_new();
  gtk_file_filter_set_name(f, filter->name.c_str());
  for (const auto& e : filter->extensions)
    gtk_file_filter_add_pattern(f, commands::case_insensitive_glob(e).c_str());
  gtk_file_chooser_add_filter(chooser, f);  // takes the floating reference
}

class native_dialogs final : public commands::file_dialogs {
 public:
  explicit native_dialogs(shell::app& application) : m_app{application} {}

  dialog_answer choose_open(const commands::open_dialog_request& request) override {
    return run(request.window_label, [this, request](GtkWindow* parent) -> made {
      // A folder in the request wins over the app's default; when neither exists, GTK picks the
      // starting place.
      auto folder = request.folder ? request.folder : m_app.default_folder();
      test_event(request.window_label, "dialog",
                 "open folder=" + (folder ? folder->string() : std::string{"none"}) +
                     " filter=" + describe(request.filter) + " title=" + open_title);
      if (const char* seam = std::getenv("ZELVO_TEST_OPEN_PATH")) return seam_answer(seam);
      GtkFileChooserNative* native = gtk_file_chooser_native_new(
          open_title, parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
      auto* chooser = GTK_FILE_CHOOSER(native);
      gtk_file_chooser_set_select_multiple(chooser, FALSE);
      gtk_file_chooser_set_local_only(chooser, TRUE);
      if (folder) gtk_file_chooser_set_current_folder(chooser, folder->c_str());
      add_filter(chooser, request.filter);
      return made{native};
    });
  }

  dialog_answer choose_save(const commands::save_dialog_request& request) override {
    return run(request.window_label, [this, request](GtkWindow* parent) -> made {
      // Reported before the seam is looked at, so the event appears whether or not a real dialog
      // is shown.
      test_event(request.window_label, "dialog",
                 "save name=" + request.proposed_name + " filter=" + describe(request.filter) +
                     " title=" + save_title(request));
      if (const char* seam = std::getenv("ZELVO_TEST_SAVE_PATH")) return seam_answer(seam);
      GtkFileChooserNative* native = gtk_file_chooser_native_new(
          save_title(request), parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
      auto* chooser = GTK_FILE_CHOOSER(native);
      gtk_file_chooser_set_local_only(chooser, TRUE);
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      // GTK would start in the program's working folder; the system's own dialog starts in
      // the user's documents, and so does this one.
      if (auto folder = m_app.default_folder())
        gtk_file_chooser_set_current_folder(chooser, folder->c_str());
      gtk_file_chooser_set_current_name(chooser, request.proposed_name.c_str());
      add_filter(chooser, request.filter);
      return made{native};
    });
  }

  // Releases every thread waiting in run with a cancel. m_closing is set under the same lock, so a
  // request that arrives later returns at once instead of waiting for a dialog that nobody will
  // answer.
  void cancel_pending() override {
    std::lock_guard lock{m_mutex};
    m_closing = true;
    for (auto& p : m_pending) p->give(std::monostate{});
    m_pending.clear();
  }

 private:
  // A dialog made on the main thread, or the seam's answer without one.
  using made = std::variant<GtkFileChooserNative*, dialog_answer>;

  static made seam_answer(const char* value) {
    if (!*value) return dialog_answer{std::monostate{}};
    return dialog_answer{std::filesystem::path{value}};
  }

  // Registers the question, queues `make` for the main thread and blocks until an answer is given.
  // It must not be called on the main thread: the dialog's response needs that thread's loop,
  // which the wait would hold up.
  template <class Make>
  dialog_answer run(const std::string& label, Make make) {
    auto pending = std::make_shared<pending_dialog>();
    auto answer = pending->answer.get_future();
    {
      std::lock_guard lock{m_mutex};
      if (m_closing) return std::monostate{};
      m_pending.insert(pending);
    }
    // `pending` is captured by value because run may already have returned after a cancel when
    // this task or the dialog gets its turn.
    m_app.run_on_main([this, pending, label, make]() mutable {
      try {
        made m = make(parent_of(label));
        // The seam has already answered, so there is no dialog to show or release.
        if (auto* a = std::get_if<dialog_answer>(&m)) return pending->give(std::move(*a));
        auto* native = std::get<GtkFileChooserNative*>(m);
        // free_closure_cb deletes the closure when the handler is disconnected, which includes the
        // destruction of the dialog.
        g_signal_connect_data(native, "response", G_CALLBACK(response_cb),
                              new dialog_closure{pending}, free_closure_cb, GConnectFlags{});
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
      } catch (const std::exception&) {
        // Without an answer here the pool thread would wait forever.
        pending->give(std::string{"το παράθυρο επιλογής αρχείου δεν άνοιξε"});
      }
    });
    // The lock is taken only after the wait; holding it during the wait would block
    // cancel_pending, which is one of the ways to end it.
    auto got = answer.get();
    std::lock_guard lock{m_mutex};
    // After cancel_pending the set is already empty, and erasing a missing entry does nothing.
    m_pending.erase(pending);
    return got;
  }

  // Uses GTK widgets, so it is called inside the main-thread task. Null is a valid result and
  // gives a dialog without a parent.
  GtkWindow* parent_of(const std::string& label) {
    auto* gtk = dynamic_cast<gtk_app*>(&m_app);
    WebKitWebView* view = gtk ? gtk->view_of(label) : nullptr;
    if (!view) return nullptr;
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    // For a view that is not in a window, GTK returns the topmost widget it finds, which need not
    // be a window.
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  }

  shell::app& m_app;
  // Guards m_closing and m_pending, which pool threads use in run and cancel_pending changes.
  std::mutex m_mutex;
  bool m_closing{false};
  std::set<std::shared_ptr<pending_dialog>> m_pending;
};

}  // namespace

}  // namespace zelvo::platform

namespace zelvo::commands {

// The handler owns the dialogs object, which keeps a plain reference to `application`, so the
// application must outlive the handler. Print commands are added to each handler, update commands
// only in builds with the updater.
std::shared_ptr<shell::command_handler> make_command_handler(shell::app& application) {
  auto handler = std::make_shared<shell_command_handler>(
      application, std::make_unique<platform::native_dialogs>(application));
  platform::add_print_commands(*handler, application);
#if ZELVO_HAVE_UPDATER
  update::add_update_commands(handler->commands(), application);
#endif
  return handler;
}

}  // namespace zelvo::commands
