/*
 * Defines the menu bar and carries out its items. The identifiers in the table are the ones
 * on_menu_event compares, so a renamed item must change in both places. Page items run a script in
 * the main window, help has its own window, and the documents open externally. gtk_accelerator
 * separately translates the table's shortcuts, using modifier and key for the pieces.
 */
#include "shell/menu.hpp"

#include <cctype>

#include "shell/app.hpp"
#include "shell/log.hpp"
#include "zelvo/config.hpp"

namespace zelvo::shell {

const std::vector<menu>& app_menu() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. The empty items are separators.
  static const std::vector<menu> bar{
      {"Αρχείο",
       {{"Άνοιγμα…", "open", "CmdOrCtrl+O"},
        {"Αποθήκευση…", "save", "CmdOrCtrl+S"},
        {"Εξαγωγή σε PDF…", "pdf", "CmdOrCtrl+E"}}},
      {"Βοηθοί AI", {{"Διακομιστής MCP…", "mcp", ""}}},
      {"Βοήθεια",
       {{"Οδηγός χρήσης", "help", "F1"},
        {},
        {"Εγχειρίδιο σε PDF", "help-manual", ""},
        {"Γρήγορος οδηγός σε PDF", "help-quick", ""},
        {},
        {"Έλεγχος για ενημερώσεις…", "update", ""},
        {"Σχετικά…", "about", ""}}},
  };
  return bar;
}

namespace {

// Compares without regard to case. An empty result means the name is unknown, which makes the
// caller drop the whole accelerator.
std::string modifier(std::string_view name) {
  std::string lower;
  for (char c : name)
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower == "cmdorctrl" || lower == "commandorcontrol" || lower == "ctrl" || lower == "control")
    return "<Primary>";
  if (lower == "shift") return "<Shift>";
  if (lower == "alt" || lower == "option") return "<Alt>";
  if (lower == "super" || lower == "meta") return "<Super>";
  return {};
}

std::string key(std::string_view name) {
  // A single letter or digit is taken before the function keys, so a lone "F" becomes "f".
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(name[0]))));
  }
  if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
    int number = 0;
    for (char c : name.substr(1)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return {};
      number = number * 10 + (c - '0');
    }
    // Accepts F1 to F24. The number is rebuilt from its value, so "F05" gives "F5", while "F0" and
    // "F25" fall through to the empty result.
    if (number >= 1 && number <= 24) return "F" + std::to_string(number);
  }
  return {};
}

// Does nothing without a main window. Each script tests that its page object exists before calling
// it, so a page that has not defined it yet is unharmed.
void page_action(app& application, const char* script) {
  if (!application.has_window("main")) return;
  application.page_call(script);
  application.focus_window("main");
}

void help_window(app& application) {
  // At most one help window: a second request brings the open one forward.
  if (application.has_window("help")) {
    application.focus_window("help");
    return;
  }
  auto opened = application.open_window("help", "help.html", 900, 860);
  if (!opened) {
    log("the help window could not open: " + opened.error_text());
    return;
  }
  application.set_window_title("help", std::string{config::product} + ": Οδηγός χρήσης");
}

void open_document(app& application, std::string_view name) {
  auto opened = application.open_external(document_url(name));
  if (!opened) log("the document could not open: " + opened.error_text());
}

}  // namespace

std::string gtk_accelerator(std::string_view accelerator) {
  if (accelerator.empty()) return {};
  std::string mods;
  std::string_view rest = accelerator;
  // Each pass takes one modifier off the front. "CmdOrCtrl+Shift+S" yields "<Primary>", then
  // "<Primary><Shift>", and leaves "S" for key, giving "<Primary><Shift>s".
  for (;;) {
    auto plus = rest.find('+');
    if (plus == std::string_view::npos) break;
    auto mod = modifier(rest.substr(0, plus));
    if (mod.empty()) return {};
    mods += mod;
    rest.remove_prefix(plus + 1);
  }
  auto k = key(rest);
  // Also catches a trailing plus: "Ctrl+" leaves nothing for the key.
  if (k.empty()) return {};
  return mods + k;
}

std::string document_url(std::string_view name) {
  std::string url = "https://";
  url.append(config::downloads_host);
  url += "/";
  url.append(config::slug);
  url += "/";
  url.append(config::slug);
  url += "-";
  url.append(name);
  url += ".pdf";
  return url;
}

std::string about_text() {
  std::string text = "Έκδοση ";
  text.append(config::version);
  text += "\n\n";
  text.append(config::site);
  return text;
}

void on_menu_event(app& application, std::string_view id) {
  if (id == "open")
    return page_action(application, "window.__etDesktop && window.__etDesktop.openFile()");
  if (id == "save")
    return page_action(application, "window.__etDesktop && window.__etDesktop.saveFile()");
  if (id == "pdf")
    return page_action(application, "window.__etDesktop && window.__etDesktop.exportPdf()");
  if (id == "mcp")
    return page_action(application, "window.__etDesktop && window.__etDesktop.showMcp()");
  if (id == "update")
    return page_action(application, "window.__etDesktop && window.__etDesktop.checkUpdate(true)");
  if (id == "help") return help_window(application);
  if (id == "help-manual") return open_document(application, "egxeiridio");
  if (id == "help-quick") return open_document(application, "grigoros-odigos");
  if (id == "about") {
    // An empty parent label stands for no main window, so the about box is still requested.
    std::string parent = application.has_window("main") ? "main" : "";
    return application.show_message(std::string{config::product}, about_text(), parent);
  }
}

}  // namespace zelvo::shell
