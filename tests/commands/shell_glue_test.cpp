// The commands on the shell's interfaces: the channel's statuses, opened files from the shell's
// own state, open_page and the navigation policy.
#include "commands/shell_glue.hpp"

#include "../shell/fake_app.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

namespace zelvo::commands {
namespace {

namespace fs = std::filesystem;

// Holds what the command channel answered. The body is JSON text, so an error message appears with
// its quotes in the comparisons below.
struct reply {
  int status{0};
  std::string body;
};

// Answers each dialog at once with the empty alternative, as if nothing had been chosen, so
// commands that ask for a file can run without a display.
class no_dialogs final : public file_dialogs {
 public:
  dialog_answer choose_open(const open_dialog_request&) override { return std::monostate{}; }
  dialog_answer choose_save(const save_dialog_request&) override { return std::monostate{}; }
};

// Gives each test a fresh fake app and a handler on top of it. Tests talk to the handler through
// send, then look at the reply and at what the fake app recorded.
class ShellGlue : public ::testing::Test {
 protected:
  ShellGlue() {
    // The opened files live in the app's managed state, and a test below fetches them from there
    // and dereferences the result, so they must be registered first.
    app.state().manage(std::make_shared<shell::Opened>());
    handler = std::make_unique<shell_command_handler>(app, std::make_unique<no_dialogs>());
  }

  // The defaults describe a legitimate call from the program's own page, so each test changes only
  // the part it is about. An empty origin leaves the header out, which is a different case from
  // sending an empty one.
  reply send(std::string name, std::string body = "{}",
             std::string uri = "zelvo://localhost/index.html",
             std::string type = "application/json",
             std::optional<std::string> origin = "zelvo://localhost") {
    std::promise<reply> done;
    // The callback refers to the local promise, which stays valid because send does not return
    // before the reply arrives. A second reply would make set_value throw.
    shell::command_reply channel{[&](int status, std::string b) {
      done.set_value({status, std::move(b)});
    }};
    std::map<std::string, std::string> headers;
    if (origin) headers["origin"] = *origin;
    shell::command_request request{std::move(name), std::move(uri),     "main",
                                   std::move(type), std::move(headers), std::move(body)};
    handler->handle(std::move(request), std::move(channel));
    return done.get_future().get();
  }

  // Declared before the handler so that it is destroyed after it, since the handler is built on
  // this app.
  test::fake_app app;
  std::unique_ptr<shell_command_handler> handler;
};

TEST_F(ShellGlue, StatusesOfTheChannel) {
  auto ok = send("opened_files");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "[]");

  auto unknown = send("opened_file");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body, R"("command opened_file not found")");

  // A plugin name gets 403, whereas the plain unknown name above gets 404; callers can tell a
  // forbidden command from a missing one.
  auto acl = send("plugin:window|close");
  EXPECT_EQ(acl.status, 403);
  EXPECT_EQ(acl.body, R"("Command plugin:window|close not allowed by ACL")");

  // opened_files succeeded above, so the refusal here comes from the address alone. The last
  // address has the app's name as its host, but its scheme is http.
  for (auto uri : {"", "data:text/html,x", "about:blank", "http://zelvo.localhost/"}) {
    auto foreign = send("opened_files", "{}", uri);
    EXPECT_EQ(foreign.status, 400) << uri;
    EXPECT_EQ(foreign.body, R"("not allowed")") << uri;
  }
  EXPECT_EQ(send("update_check", R"({"auto":true})").body,
            R"("the command update_check is not available in this build yet")");
}

// The view's URL and the origin header are checked independently, and a request must pass both.
// The loop keeps the URL good and varies the origin; the last case does the reverse.
TEST_F(ShellGlue, OnlyTheViewsOwnPageIsTheCaller) {
  // A frame of another origin inside the program's page: the view's URL is still the app's.
  const std::optional<std::string> foreign[] = {std::nullopt,
                                                "null",
                                                "",
                                                "https://example.org",
                                                "data:text/html,x",
                                                "http://zelvo.localhost"};
  for (const auto& origin : foreign) {
    auto r = send("opened_files", "{}", "zelvo://localhost/index.html", "application/json", origin);
    EXPECT_EQ(r.status, 400) << origin.value_or("<none>");
    EXPECT_EQ(r.body, R"("not allowed")") << origin.value_or("<none>");
  }
  EXPECT_EQ(send("opened_files", "{}", "zelvo://localhost/help.html", "application/json",
                 "zelvo://localhost")
                .body,
            "[]");
  // A page of the program under a blob: address has the program's origin.
  EXPECT_EQ(send("opened_files", "{}", "blob:zelvo://localhost/1", "application/json",
                 "zelvo://localhost")
                .body,
            "[]");
  // The origin alone is not enough: the view must show the program's page.
  EXPECT_EQ(
      send("opened_files", "{}", "https://example.org/", "application/json", "zelvo://localhost")
          .body,
      R"("not allowed")");
}

TEST_F(ShellGlue, OpenedFilesComeFromTheShellStateOnce) {
  // The process id keeps test processes running at the same time out of each other's folder.
  auto dir = fs::temp_directory_path() / ("zelvo-glue-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto file = dir / "a.zelvo";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // any command can read the file.
  std::ofstream{file} << R"({"app":"zelvo"})";
  app.state().try_get<shell::Opened>()->append({file.string()});

  // Each opened file is a list of three strings, starting with its name without the folder and its
  // text. Asking takes the entries out of the state, so the second call gets an empty list.
  EXPECT_EQ(send("opened_files").body, R"([["a.zelvo","{\"app\":\"zelvo\"}",""]])");
  EXPECT_EQ(send("opened_files").body, "[]");
  fs::remove_all(dir);
}

// The content type decides: the default JSON type is refused before any saving, while octet-stream
// gets as far as the save dialog. The false comes from no_dialogs choosing nothing.
TEST_F(ShellGlue, SaveFileNeedsRawBytes) {
  EXPECT_EQ(send("save_file", R"({"x":1})").body, R"("expected the file's bytes")");
  EXPECT_EQ(
      send("save_file", "bytes", "zelvo://localhost/index.html", "application/octet-stream").body,
      "false");
}

// A null reply does not show that something opened: the ftp and data addresses get it too. The
// recorded lists at the end tell the outcomes apart.
TEST_F(ShellGlue, OpenPageOpensAppWindowsAndHandsTheWebToTheBrowser) {
  EXPECT_EQ(send("open_page", R"({"url":"zelvo://localhost/help.html"})").body, "null");
  // Any fragment must survive whole, as it carries the exercise. Unlike the help, this page gets a
  // numbered window label.
  EXPECT_EQ(send("open_page", R"({"url":"zelvo://localhost/index.html#/l1?k=eq&q=1"})").body,
            "null");
  EXPECT_EQ(send("open_page", R"({"url":"https://e-tovrika.gr/efarmoges"})").body, "null");
  EXPECT_EQ(send("open_page", R"({"url":"mailto:info@example.org"})").body, "null");
  EXPECT_EQ(send("open_page", R"({"url":"ftp://x"})").body, "null");
  EXPECT_EQ(send("open_page", R"({"url":"data:text/html,x"})").body, "null");
  EXPECT_EQ(send("open_page", R"({"url":"help.html"})").body, R"("relative URL without a base")");
  EXPECT_EQ(send("open_page", "{}").body,
            R"("invalid args `url` for command `open_page`: missing required key")");
  // The guide goes to the one help window, as from the menu.
  EXPECT_EQ(app.opened, (std::vector<std::string>{
                            "help help.html 900x860",
                            "page-0 zelvo://localhost/index.html#/l1?k=eq&q=1 1100x820"}));
  // Only the https and mailto addresses reach the browser; the ftp and data ones are dropped
  // without an error.
  EXPECT_EQ(app.external, (std::vector<std::string>{"https://e-tovrika.gr/efarmoges",
                                                    "mailto:info@example.org"}));
}

TEST_F(ShellGlue, OtherSubsystemsRegisterTheirCommands) {
  // The fixture has already built its handler at this point, so the command must be looked up when
  // it is sent, not when the handler is created.
  EXPECT_TRUE(register_command(app, "mcp_settings", [](const call&) {
    return result::value({{"port", 7}});
  }));
  // Registration accepts only names the program knows; the missing final s is enough to be
  // refused.
  EXPECT_FALSE(
      register_command(app, "mcp_setting", [](const call&) { return result::value(nullptr); }));
  EXPECT_EQ(send("mcp_settings").body, R"({"port":7})");
  // A registered command stays behind the same caller check: the origin here is the default good
  // one, but the view shows a foreign page.
  EXPECT_EQ(send("mcp_settings", "{}", "https://example.org/").body, R"("not allowed")");
}

// The two flags give three outcomes: stay in the view, go to the browser, or be dropped when both
// are false. No case sets both.
struct navigation_case {
  const char* uri;
  shell::navigation_policy::kind how;
  bool allowed;
  bool to_browser;
};

// The kind matters as well as the address: the app's index page may load in place, but as a new
// window it is neither allowed nor sent to the browser.
TEST(Navigation, AppAddressesStayWebAddressesGoToTheBrowser) {
  using kind = shell::navigation_policy::kind;
  const navigation_case cases[] = {
      {"zelvo://localhost/index.html", kind::navigate, true, false},
      {"zelvo://localhost/help.html#x", kind::navigate, true, false},
      {"blob:zelvo://localhost/1234", kind::navigate, true, false},
      {"about:blank", kind::navigate, true, false},
      {"https://e-tovrika.gr/", kind::navigate, false, true},
      {"http://example.org/", kind::new_window, false, true},
      {"mailto:a@b.c", kind::navigate, false, true},
      {"data:text/html,<script>x</script>", kind::navigate, false, false},
      {"file:///etc/passwd", kind::navigate, false, false},
      {"http://zelvo.localhost/", kind::navigate, false, true},
      {"javascript:alert(1)", kind::navigate, false, false},
      {"about:srcdoc", kind::navigate, false, false},  // a frame written by a script
      {"blob:null/1234", kind::navigate, false, false},
      {"zelvo://localhost/index.html", kind::new_window, false, false},
  };
  // A new fake app for each case keeps the count of external addresses at 0 or 1 for that case
  // alone.
  for (const auto& c : cases) {
    test::fake_app app;
    app_navigation policy{app};
    EXPECT_EQ(policy.decide("main", c.uri, c.how), c.allowed) << c.uri;
    EXPECT_EQ(app.external.size(), c.to_browser ? 1u : 0u) << c.uri;
  }
}

// A link of the help to the solver page shows its exercise in the main window and brings it to
// the front; the help stays the help.
TEST(Navigation, TheHelpsLinksToTheSolverGoToTheMainWindow) {
  using kind = shell::navigation_policy::kind;
  test::fake_app app;
  // The main window must exist first; otherwise the links below would open it instead of calling
  // into its page.
  ASSERT_TRUE(app.open_window("main", "index.html", 1280, 840));
  app_navigation policy{app};
  EXPECT_FALSE(
      policy.decide("help", "zelvo://localhost/index.html#/l1?k=eq&q=x%2B1%3D2", kind::navigate));
  // The bare root counts as the solver page too. It has no fragment, so the page call carries an
  // empty string.
  EXPECT_FALSE(policy.decide("help", "zelvo://localhost/", kind::navigate));
  EXPECT_TRUE(policy.decide("help", "zelvo://localhost/help.html#files", kind::navigate));
  // The same kind of address is allowed from main, so the redirect depends on the window label and
  // not just on the link.
  EXPECT_TRUE(policy.decide("main", "zelvo://localhost/index.html#/l1?k=eq&q=1", kind::navigate));
  EXPECT_EQ(
      app.page_calls,
      (std::vector<std::string>{
          R"(window.__etDesktop && window.__etDesktop.showLink && window.__etDesktop.showLink("#/l1?k=eq&q=x%2B1%3D2"))",
          R"(window.__etDesktop && window.__etDesktop.showLink && window.__etDesktop.showLink(""))"}));
  // One entry for each of the two redirected links; the two allowed navigations bring nothing to
  // the front.
  EXPECT_EQ(app.focused, (std::vector<std::string>{"main", "main"}));

  // With the main window closed, the link opens it again on that exercise.
  test::fake_app alone;
  app_navigation lone{alone};
  // With no page to call, the fragment travels in the address of the new window instead. The
  // help's own navigation is still refused.
  EXPECT_FALSE(lone.decide("help", "zelvo://localhost/index.html#/gym?k=eq&q=1", kind::navigate));
  EXPECT_EQ(alone.opened, (std::vector<std::string>{"main index.html#/gym?k=eq&q=1 1280x840"}));
}

}  // namespace
}  // namespace zelvo::commands
