/*
 * Checks the menu table, what each menu event does, and the order of steps at startup, all against
 * fake_app instead of real windows. Event tests preset the windows map, send an identifier to
 * on_menu_event and read what the fake recorded. Setup tests run setup_app with a recording_server
 * that notes how far the app had come when it was started. Each case uses a new fake_app, so
 * records never mix.
 */
#include <gtest/gtest.h>

#include "fake_app.hpp"
#include "shell/menu.hpp"
#include "shell/seams.hpp"
#include "shell/setup.hpp"

namespace {

using zelvo::test::fake_app;
namespace shell = zelvo::shell;

TEST(Menu, TableInOrder) {
  const auto& bar = shell::app_menu();
  // Stops the test here on a wrong size, since the lines below index the three menus directly.
  ASSERT_EQ(bar.size(), 3u);
  EXPECT_EQ(bar[0].label, "Αρχείο");
  EXPECT_EQ(bar[1].label, "Βοηθοί AI");
  EXPECT_EQ(bar[2].label, "Βοήθεια");
  struct row {
    std::size_t menu, item;
    const char *label, *id, *accel;
  };
  // Each row gives the menu, the position in it and the expected texts. Rows with three empty
  // texts still stand for real entries, so they take up a position and count in the total.
  const row rows[] = {
      {0, 0, "Άνοιγμα…", "open", "CmdOrCtrl+O"},
      {0, 1, "Αποθήκευση…", "save", "CmdOrCtrl+S"},
      {0, 2, "Εξαγωγή σε PDF…", "pdf", "CmdOrCtrl+E"},
      {1, 0, "Διακομιστής MCP…", "mcp", ""},
      {2, 0, "Οδηγός χρήσης", "help", "F1"},
      {2, 1, "", "", ""},
      {2, 2, "Εγχειρίδιο σε PDF", "help-manual", ""},
      {2, 3, "Γρήγορος οδηγός σε PDF", "help-quick", ""},
      {2, 4, "", "", ""},
      {2, 5, "Έλεγχος για ενημερώσεις…", "update", ""},
      {2, 6, "Σχετικά…", "about", ""},
  };
  // The menus hold 3 + 1 + 7 = 11 items, as many as there are rows, so an item added without a row
  // fails here.
  EXPECT_EQ(bar[0].items.size() + bar[1].items.size() + bar[2].items.size(), std::size(rows));
  for (const auto& r : rows) {
    // Unlike plain indexing, at() throws when a menu is shorter than its rows expect.
    const auto& item = bar[r.menu].items.at(r.item);
    EXPECT_EQ(item.label, r.label);
    EXPECT_EQ(item.id, r.id);
    EXPECT_EQ(item.accelerator, r.accel);
  }
}

TEST(Menu, AcceleratorsInGtkForm) {
  // Letters become lower case, and both CmdOrCtrl and Ctrl become <Primary>. An empty result means
  // no shortcut: here for a missing key, an unknown modifier, a function key numbered 0 or 25, or
  // a key name such as Space.
  const std::pair<const char*, const char*> cases[] = {
      {"CmdOrCtrl+O", "<Primary>o"},
      {"CmdOrCtrl+S", "<Primary>s"},
      {"CmdOrCtrl+E", "<Primary>e"},
      {"F1", "F1"},
      {"Ctrl+Shift+P", "<Primary><Shift>p"},
      {"", ""},
      {"CmdOrCtrl+", ""},
      {"Hyper+O", ""},
      {"F0", ""},
      {"F25", ""},
      {"CmdOrCtrl+Space", ""},
  };
  for (const auto& [accel, gtk] : cases) EXPECT_EQ(shell::gtk_accelerator(accel), gtk) << accel;
}

TEST(Menu, DocumentsOnTheDownloadsServer) {
  EXPECT_EQ(shell::document_url("egxeiridio"),
            "https://downloads.e-tovrika.gr/zelvo/zelvo-egxeiridio.pdf");
  EXPECT_EQ(shell::document_url("grigoros-odigos"),
            "https://downloads.e-tovrika.gr/zelvo/zelvo-grigoros-odigos.pdf");
}

struct page_action {
  const char* id;
  const char* script;
};

TEST(MenuEvents, PageActionsCallTheMainPageAndFocusIt) {
  // The && guard in each script makes it do nothing when the page has not defined the object yet.
  const page_action actions[] = {
      {"open", "window.__etDesktop && window.__etDesktop.openFile()"},
      {"save", "window.__etDesktop && window.__etDesktop.saveFile()"},
      {"pdf", "window.__etDesktop && window.__etDesktop.exportPdf()"},
      {"mcp", "window.__etDesktop && window.__etDesktop.showMcp()"},
      {"update", "window.__etDesktop && window.__etDesktop.checkUpdate(true)"},
  };
  for (const auto& a : actions) {
    fake_app app;
    // Without this entry the fake would drop the script and the comparison would fail.
    app.windows["main"] = true;
    shell::on_menu_event(app, a.id);
    EXPECT_EQ(app.page_calls, std::vector<std::string>{a.script}) << a.id;
    EXPECT_EQ(app.focused, std::vector<std::string>{"main"}) << a.id;
  }
}

TEST(MenuEvents, PageActionsWithoutMainWindowDoNothing) {
  for (const char* id : {"open", "save", "pdf", "mcp", "update"}) {
    fake_app app;
    // Another window is open, so the handler must look for "main" and not just for any window.
    app.windows["help"] = true;
    shell::on_menu_event(app, id);
    EXPECT_TRUE(app.page_calls.empty()) << id;
    // The fake drops page calls without a main window by itself, so this empty list is what shows
    // that the handler stopped.
    EXPECT_TRUE(app.focused.empty()) << id;
  }
}

TEST(MenuEvents, HelpWindowOpensOnceThenComesToTheFront) {
  fake_app app;
  shell::on_menu_event(app, "help");
  // The first event left "help" in the windows map, so this one has to focus that window; a second
  // opening would fail as taken.
  shell::on_menu_event(app, "help");
  EXPECT_EQ(app.opened, std::vector<std::string>{"help help.html 900x860"});
  EXPECT_EQ(app.titles["help"], "Zelvo: Οδηγός χρήσης");
  // Exactly one entry means that opening the window did not also focus it.
  EXPECT_EQ(app.focused, std::vector<std::string>{"help"});
}

TEST(MenuEvents, DocumentsGoToTheOpener) {
  fake_app app;
  shell::on_menu_event(app, "help-manual");
  shell::on_menu_event(app, "help-quick");
  EXPECT_EQ(app.external, (std::vector<std::string>{
                              "https://downloads.e-tovrika.gr/zelvo/zelvo-egxeiridio.pdf",
                              "https://downloads.e-tovrika.gr/zelvo/zelvo-grigoros-odigos.pdf"}));
}

TEST(MenuEvents, AboutBoxWithVersionAndSite) {
  fake_app app;
  shell::on_menu_event(app, "about");
  // With a main window the box names it as parent; before this line the parent field, after the
  // last bar, is empty.
  app.windows["main"] = true;
  shell::on_menu_event(app, "about");
  EXPECT_EQ(app.messages, (std::vector<std::string>{"Zelvo|Έκδοση 0.1.6\n\ne-tovrika.gr|",
                                                    "Zelvo|Έκδοση 0.1.6\n\ne-tovrika.gr|main"}));
}

TEST(MenuEvents, UnknownIdentifiersDoNothing) {
  // Identifiers must match exactly: a capital letter, a trailing space or an extra character makes
  // them unknown.
  for (const char* id : {"", "Open", "open ", "help-Manual", "quit", "about2"}) {
    fake_app app;
    app.windows["main"] = true;
    shell::on_menu_event(app, id);
    EXPECT_TRUE(app.page_calls.empty() && app.opened.empty() && app.messages.empty() &&
                app.external.empty())
        << '"' << id << '"';
  }
}

class recording_server final : public shell::assistant_server {
 public:
  std::vector<std::string> calls;
  fake_app* app_seen{nullptr};
  void start(shell::app& application, bool et_mcp_on) override {
    // The cast is unchecked, so this server may only be started with a fake_app.
    auto& fake = static_cast<fake_app&>(application);
    // The suffixes record what already existed at this moment: a start after the menu but before
    // the window would read "start on after-menu".
    calls.push_back(std::string{"start "} + (et_mcp_on ? "on" : "off") +
                    (fake.menu_installed ? " after-menu" : "") +
                    (fake.windows.count("main") ? " after-window" : ""));
  }
};

TEST(Setup, ServerMenuThenMainWindow) {
  fake_app app;
  // The registry must hold this object before the end of the test, where the lookup result is
  // dereferenced without a check.
  app.state().manage(std::make_shared<shell::Opened>());
  recording_server server;
  auto done = shell::setup_app(app, {"/usr/bin/zelvo"}, server, true);
  ASSERT_TRUE(done);
  // No suffix follows "on", so the server started before both the menu and the main window.
  EXPECT_EQ(server.calls, std::vector<std::string>{"start on"});
  EXPECT_TRUE(app.menu_installed);
  EXPECT_EQ(app.opened, std::vector<std::string>{"main index.html 1280x840"});
  // The only argument is the program's own path, which must not be queued as an exercise file.
  EXPECT_TRUE(app.page_calls.empty());
  EXPECT_EQ(app.state().try_get<shell::Opened>()->size(), 0u);
}

TEST(Setup, ExerciseFilesQueuedAndThePageToldOnce) {
  fake_app app;
  auto opened = std::make_shared<shell::Opened>();
  app.state().manage(opened);
  recording_server server;
  // Only names ending in .zelvo are queued, in any letter case, so "b.ZELVO" counts while "c.json"
  // and "d.zelvo.bak" do not.
  auto done = shell::setup_app(app, {"zelvo", "a.zelvo", "b.ZELVO", "c.json", "d.zelvo.bak"},
                               server, false);
  ASSERT_TRUE(done);
  EXPECT_EQ(server.calls, std::vector<std::string>{"start off"});
  // take() hands over the queued names in argument order.
  EXPECT_EQ(opened->take(), (std::vector<std::string>{"a.zelvo", "b.ZELVO"}));
  // Two files lead to one call, which carries no names; the page is only told that files wait.
  // Since the fake drops calls without a main window, this also shows the window was opened first.
  EXPECT_EQ(app.page_calls,
            std::vector<std::string>{"window.__etDesktop && window.__etDesktop.openWaiting()"});
  EXPECT_EQ(app.focused, std::vector<std::string>{"main"});
}

TEST(Setup, MainWindowFailureIsTheSetupError) {
  fake_app app;
  app.fail_open = true;
  recording_server server;
  auto done = shell::setup_app(app, {"zelvo", "a.zelvo"}, server, false);
  EXPECT_FALSE(done);
  // The text comes from the fake's open_window and must reach the caller unchanged.
  EXPECT_EQ(done.error_text(), "no display");
}

TEST(Setup, MenuEventsReachTheHandler) {
  fake_app app;
  recording_server server;
  ASSERT_TRUE(shell::setup_app(app, {"zelvo"}, server, false));
  // Calling an empty std::function throws, so the test stops here if setup stored no handler.
  ASSERT_TRUE(app.menu_handler);
  // Plays the part of a user choosing the item, through the callback that setup installed.
  app.menu_handler("save");
  EXPECT_EQ(app.page_calls,
            std::vector<std::string>{"window.__etDesktop && window.__etDesktop.saveFile()"});
}

}  // namespace
