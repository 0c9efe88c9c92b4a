// The program's window with its real commands on a solved exercise: each round times one
// export (the page's makePdf, through pdf_page to its reply) and, as the baseline, the same web
// view printing the same page to a file with a bare print operation. Prints one line per round:
// "<export ms> <bare print ms>".
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gtk_app.hpp"
#include "platform/print.hpp"
#include "platform/run_app.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

struct bench {
  zelvo::platform::gtk_app* app{nullptr};
  std::filesystem::path folder;
  int rounds{5};
  int round{0};
  double export_ms{0};
  clock_type::time_point started{};
};

bench state;

WebKitWebView* view() { return state.app->view_of("main"); }

// Ends the bench by destroying the top-level window that holds the web view, once next_round has
// no rounds left.
void finish() {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view()));
  gtk_widget_destroy(top);
}

void next_round();

void bare_finished_cb(WebKitPrintOperation* op, gpointer) {
  // The clock is read before anything is printed, so console output stays out of the measured
  // time.
  double ms = std::chrono::duration<double, std::milli>(clock_type::now() - state.started).count();
  std::printf("%.1f %.1f\n", state.export_ms, ms);
  std::fflush(stdout);
  // The operation is still emitting its signal here, so its reference is dropped from an idle
  // callback, after this handler has returned. The next round is queued behind it at the same
  // priority and so starts with the old operation released.
  g_idle_add(
      [](gpointer o) {
        g_object_unref(o);
        return G_SOURCE_REMOVE;
      },
      op);
  g_idle_add(
      [](gpointer) {
        next_round();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

void bare_failed_cb(WebKitPrintOperation*, GError* error, gpointer) {
  std::fprintf(stderr, "bare print failed: %s\n", error ? error->message : "");
  std::exit(1);
}

// The baseline: the program's own print operation to a file, A4, nothing around it.
void bare_print() {
  // next_round has already raised the round, so the first pair of files is export-1.pdf and
  // bare-1.pdf.
  auto file = state.folder / ("bare-" + std::to_string(state.round) + ".pdf");
  char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  WebKitPrintOperation* op = webkit_print_operation_new(view());
  zelvo::platform::print_to_pdf_file(op, uri);
  g_free(uri);
  g_signal_connect(op, "failed", G_CALLBACK(bare_failed_cb), nullptr);
  g_signal_connect(op, "finished", G_CALLBACK(bare_finished_cb), nullptr);
  // Started once the operation is configured and its handlers are connected, so only the print
  // itself is timed.
  state.started = clock_type::now();
  webkit_print_operation_print(op);
}

void export_done_cb(GObject* object, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object),
                                                                          result, &error);
  // The script returns a number on success and the error's text on failure, and the value is null
  // when the call itself failed. Both failures end the process with status 1.
  if (!value || jsc_value_is_string(value)) {
    char* text = value ? jsc_value_to_string(value) : nullptr;
    std::fprintf(stderr, "export failed: %s\n", text ? text : error ? error->message : "");
    std::exit(1);
  }
  state.export_ms = jsc_value_to_double(value);
  g_object_unref(value);
  bare_print();
}

void next_round() {
  // The test sees the old count: with two rounds the calls see 0, 1 and 2, and the third one
  // finishes. A count of zero, which atoi also gives for text without digits, finishes on the
  // first call.
  if (state.round++ >= state.rounds) return finish();
  auto path = (state.folder / ("export-" + std::to_string(state.round) + ".pdf")).string();
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  // The path reaches the script as a named argument, not as part of its text, so quotes or
  // backslashes in it need no escaping.
  g_variant_builder_add(&args, "{sv}", "path", g_variant_new_string(path.c_str()));
  const char* body =
      "const t = performance.now();"
      "try { await EtDesktop.makePdf({dialog: false, open: false, path}); } catch (e) { return "
      "String(e.message); }"
      "return performance.now() - t;";
  webkit_web_view_call_async_javascript_function(view(), body, -1, g_variant_builder_end(&args),
                                                 nullptr, nullptr, nullptr, export_done_cb,
                                                 nullptr);
}

// Polls until the page shows its solution. The first call passes no object, which counts as "not
// solved yet" and starts the polling.
void solved_cb(GObject* object, GAsyncResult* result, gpointer) {
  JSCValue* value =
      object ? webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, nullptr)
             : nullptr;
  bool solved = value && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  if (solved) {
    next_round();
    return;
  }
  // A one-shot timer: the next one is set only when the probe's answer has arrived, so probes
  // never overlap.
  g_timeout_add(
      200,
      [](gpointer) {
        const char* probe = "!!document.querySelector('#out .exans')";
        webkit_web_view_evaluate_javascript(view(), probe, -1, nullptr, nullptr, nullptr, solved_cb,
                                            nullptr);
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <folder inside home> <rounds>\n", argv[0]);
    return 2;
  }
  state.folder = argv[1];
  state.rounds = std::atoi(argv[2]);
  zelvo::platform::app_parts parts;
  parts.commands = [](zelvo::shell::app& a) { return zelvo::commands::make_command_handler(a); };
  parts.navigation = [](zelvo::shell::app& a) {
    return zelvo::commands::make_navigation_policy(a);
  };
  parts.setup = [](zelvo::shell::app& app) {
    // Set before the polling starts, because the probe finds its view through it.
    state.app = dynamic_cast<zelvo::platform::gtk_app*>(&app);
    // The encoded q reads 3(x-2)=x/2+4, whose solution is x = 4.
    auto opened = app.open_window("main", "index.html#/l1?k=eq&q=3(x-2)%3Dx%2F2%2B4", 1280, 840);
    if (opened) solved_cb(nullptr, nullptr, nullptr);
    return opened;
  };
  return zelvo::platform::run_app({argv[0]}, std::move(parts));
}
