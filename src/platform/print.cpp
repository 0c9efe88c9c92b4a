// The web view's print to a PDF file (a print operation on GTK's "Print to File" printer, A4,
// backgrounds on) and its print dialog.
//
// Test seam, with ZELVO_TEST_EVENTS=1 only: each print is reported as a "print" event and the
// dialog as "print-dialog"; ZELVO_TEST_PRINT_FAIL=1 points the print at a folder that does not
// exist, so the web view's print really fails.
#include "platform/print.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>

#include "pdf/pdf_export.hpp"
#include "platform/gtk_app.hpp"
#include "platform/test_events.hpp"

namespace zelvo::platform {

namespace {

namespace fs = std::filesystem;

// One print to a file: the command's thread waits for the main thread's answer.
struct print_job {
  fs::path file;
  std::mutex mutex;
  std::condition_variable changed;
  bool done{false};
  std::optional<std::string> error;

  // The first answer wins; false when the job had already ended (timed out, program closing).
  bool finish(std::optional<std::string> e) {
    std::lock_guard lock{mutex};
    if (done) return false;
    done = true;
    error = std::move(e);
    changed.notify_all();
    return true;
  }
};

struct operation_data {
  std::shared_ptr<print_job> job;
  std::optional<std::string> failure;
};

void free_operation_data(gpointer data, GClosure*) { delete static_cast<operation_data*>(data); }

gboolean unref_idle(gpointer object) {
  g_object_unref(object);
  return G_SOURCE_REMOVE;
}

void failed_cb(WebKitPrintOperation*, GError* error, gpointer data) {
  auto* d = static_cast<operation_data*>(data);
  d->failure = std::string{pdf::view_failed} +
               (error && error->message ? std::string{": "} + error->message : "");
}

// Comes after "failed" too.
void finished_cb(WebKitPrintOperation* operation, gpointer data) {
  auto* d = static_cast<operation_data*>(data);
  if (!d->job->finish(d->failure)) {
    // Nobody waits any more: what the print wrote late must not stay behind.
    std::error_code ec;
    fs::remove(d->job->file, ec);
  }
  g_idle_add(unref_idle, operation);  // not inside its own signal
}

bool seam(const char* name) {
  const char* v = std::getenv(name);
  return test_events_on() && v && std::string_view{v} == "1";
}

class webkit_printer final : public pdf::printer {
 public:
  explicit webkit_printer(shell::app& application) : m_app{application} {}

  std::optional<std::string> print_to_pdf(const std::string& label, const fs::path& file,
                                          std::chrono::milliseconds limit) override {
    auto job = std::make_shared<print_job>();
    job->file = file;
    {
      std::lock_guard lock{m_mutex};
      if (m_closing) return std::string{"the program is closing"};
      m_jobs.insert(job);
    }
    m_app.run_on_main([this, job, label] { start(label, job); });
    std::unique_lock lock{job->mutex};
    bool answered = job->changed.wait_for(lock, limit, [&] { return job->done; });
    auto error = answered ? job->error : std::optional<std::string>{pdf::took_too_long};
    if (!answered) job->done = true;  // a late answer removes its file
    lock.unlock();
    std::lock_guard jobs{m_mutex};
    m_jobs.erase(job);
    return error;
  }

  void cancel_all() {
    std::lock_guard lock{m_mutex};
    m_closing = true;
    for (auto& job : m_jobs) job->finish(std::string{"the program is closing"});
  }

 private:
  void start(const std::string& label, const std::shared_ptr<print_job>& job) {
    auto* gtk = dynamic_cast<gtk_app*>(&m_app);
    WebKitWebView* view = gtk ? gtk->view_of(label) : nullptr;
    if (!view) {
      job->finish(std::string{"the window is gone"});
      return;
    }
    auto target = job->file;
    if (seam("ZELVO_TEST_PRINT_FAIL"))
      target = target.parent_path() / "missing-folder" / target.filename();
    char* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    if (!uri) {
      job->finish(std::string{pdf::view_failed} + ": not a file name");
      return;
    }
    test_event(label, "print", job->file.filename().string());

    webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(view), TRUE);
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    print_to_pdf_file(operation, uri);
    g_free(uri);
    auto* data = new operation_data{job, std::nullopt};
    g_signal_connect_data(operation, "failed", G_CALLBACK(failed_cb), data, nullptr,
                          GConnectFlags{});
    g_signal_connect_data(operation, "finished", G_CALLBACK(finished_cb), data, free_operation_data,
                          GConnectFlags{});
    webkit_print_operation_print(operation);
  }

  shell::app& m_app;
  std::mutex m_mutex;
  bool m_closing{false};
  std::set<std::shared_ptr<print_job>> m_jobs;
};

}  // namespace

void print_to_pdf_file(WebKitPrintOperation* operation, const char* uri) {
  GtkPrintSettings* settings = gtk_print_settings_new();
  // The file printer's name is translated, like the rest of GTK's print dialog.
  gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_print_settings_set_paper_size(settings, a4);
  GtkPageSetup* setup = gtk_page_setup_new();
  gtk_page_setup_set_paper_size(setup, a4);
  gtk_paper_size_free(a4);
  webkit_print_operation_set_print_settings(operation, settings);
  webkit_print_operation_set_page_setup(operation, setup);
  g_object_unref(settings);
  g_object_unref(setup);
}

namespace {

struct print_services {
  std::shared_ptr<webkit_printer> printer;
  pdf::export_services exports;
};

// print_page: the web view's own print dialog for its page, never the page's window.print.
commands::result print_page(const commands::call& c, shell::app& application) {
  auto* gtk = dynamic_cast<gtk_app*>(&application);
  if (!gtk || !gtk->view_of(c.window_label)) return commands::result::error("the window is gone");
  // The dialog runs its own loop: the command replies first.
  application.run_on_main([gtk, label = c.window_label] {
    WebKitWebView* view = gtk->view_of(label);
    if (!view) return;
    test_event(label, "print-dialog", "");
    webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(view), TRUE);
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    webkit_print_operation_run_dialog(operation, GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr);
    g_object_unref(operation);
  });
  return commands::result::value(nullptr);
}

}  // namespace

void add_print_commands(commands::shell_command_handler& handler, shell::app& application) {
  auto s = std::make_shared<print_services>();
  s->printer = std::make_shared<webkit_printer>(application);
  s->exports.dialogs = handler.dialogs();
  s->exports.print = s->printer.get();
  s->exports.home = [] { return home_folder(); };
  s->exports.documents = [] { return documents_folder(); };
  s->exports.open = [&application](const fs::path& file) {
    char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    if (!uri) return;
    std::string text{uri};
    g_free(uri);
    application.run_on_main([&application, text] { (void)application.open_external(text); });
  };
  // "finished" comes once the print job has closed the file; the size is read to be sure it
  // is there and not empty.
  s->exports.stable_reads = 1;
  handler.commands().register_handler(commands::command::pdf_page, [s](const commands::call& c) {
    return pdf::pdf_page(c, s->exports);
  });
  handler.commands().register_handler(
      commands::command::print_page,
      [&application](const commands::call& c) { return print_page(c, application); });
  handler.on_close([printer = s->printer] { printer->cancel_all(); });
}

}  // namespace zelvo::platform
