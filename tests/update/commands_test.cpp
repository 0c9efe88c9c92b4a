// The update commands in the dispatcher: the automatic check of a second window, the install
// without a check, and a refused install that empties the Pending update.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "commands/dispatcher.hpp"
#include "shell/fake_app.hpp"
#include "update/commands.hpp"

using namespace zelvo;

namespace {

class UpdateCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZELVO_TEST_EVENTS", "1", 1);
    // Nothing listens on the discard port: a check that really runs fails at once.
    ::setenv("ZELVO_TEST_UPDATE_ENDPOINT", "https://127.0.0.1:9/update.json", 1);
    ::setenv("ZELVO_TEST_UPDATE_PUBKEY", "", 1);
    app.windows["main"] = true;
    // Registered after the environment is set, so the commands see these settings whether they
    // read them now or at dispatch.
    update::add_update_commands(table, app);
  }

  commands::result send(const std::string& name, const std::string& body,
                        const std::string& label = "main") {
    // Turns the callback into a blocking call. The reference to done stays valid because get()
    // waits for the callback, which must come exactly once: a second set_value would throw, and a
    // missing one would leave the test hanging.
    std::promise<commands::result> done;
    commands::incoming in;
    in.name = name;
    in.page_url = "zelvo://localhost/index.html";
    in.window_label = label;
    in.body = body;
    table.dispatch(std::move(in), [&done](const commands::result& r) { done.set_value(r); });
    return done.get_future().get();
  }

  test::fake_app app;
  // Declared after app, so it is destroyed first, while the app its commands were registered with
  // still exists.
  commands::dispatcher table{2};
};

}  // namespace

TEST_F(UpdateCommands, OnlyTheMainWindowChecksByItself) {
  // A success here shows that no fetch was tried, as one would have failed on the closed port. The
  // loop below changes one input at a time, the auto flag or the window, and both times the check
  // really runs.
  auto quiet = send("update_check", R"({"auto":true})", "page-0");
  ASSERT_TRUE(quiet.ok());
  EXPECT_EQ(quiet.body(), "null");
  for (auto [args, label] :
       {std::pair{R"({"auto":false})", "page-0"}, std::pair{R"({"auto":true})", "main"}}) {
    auto tried = send("update_check", args, label);
    ASSERT_FALSE(tried.ok()) << label;
    // rfind from position 0 is a test for a prefix; the rest of the message depends on the network
    // layer.
    EXPECT_EQ(tried.error().rfind("the update manifest could not be fetched: ", 0), 0u)
        << tried.error();
  }
}

TEST_F(UpdateCommands, InstallNeedsACheckFirstAndAKey) {
  EXPECT_EQ(send("update_install", "{}").error(), "no update to install: check first");
  auto pending = app.state().try_get<update::Pending>();
  ASSERT_TRUE(pending);
  // Puts an update in place by hand, so the install gets past the "check first" answer without a
  // manifest.
  pending->set(update::Update{"0.1.7", "", "", "https://127.0.0.1:9/zelvo", "sig"});
  EXPECT_EQ(send("update_install", "{}").error(),
            "no update key is built into this program: updates cannot be installed");
  EXPECT_FALSE(pending->peek());  // a failed install needs a new check
  EXPECT_EQ(send("update_install", "{}").error(), "no update to install: check first");
  // No progress reached the page, so the install was refused before any download was reported.
  EXPECT_TRUE(app.page_calls.empty());
}

TEST(UpdateProgress, ThePageCall) {
  EXPECT_EQ(update::progress_script(1048576, 4194304),
            "window.__etDesktop && window.__etDesktop.updateProgress(1048576, 4194304)");
  // An unknown total becomes a JavaScript null. The && in the script makes it do nothing on a page
  // that has not defined __etDesktop.
  EXPECT_EQ(update::progress_script(5, std::nullopt),
            "window.__etDesktop && window.__etDesktop.updateProgress(5, null)");
}
