/*
 * Pins down the decisions the shell takes from its arguments and from one text value, then the
 * rules of its shared state. The Mode tests feed tables of inputs to plain functions, with near
 * misses beside the accepted forms. The State tests cover a registry that holds one object per
 * type, and two holders, Opened and Pending, whose take() hands over the content and leaves them
 * empty.
 */
#include <gtest/gtest.h>

#include "shell/setup.hpp"
#include "shell/state.hpp"

namespace {

using zelvo::shell::et_mcp_on;
using zelvo::shell::exercise_files;
using zelvo::shell::is_bridge_mode;

struct mode_case {
  const char* name;
  std::vector<std::string> args;
  bool bridge;
};

TEST(Mode, BridgeOnlyForTheWholeSwitch) {
  const mode_case cases[] = {
      {"only argument", {"/usr/bin/zelvo", "--mcp-bridge"}, true},
      {"last of several", {"zelvo", "a.zelvo", "b", "--mcp-bridge"}, true},
      {"between two files", {"zelvo", "a.zelvo", "--mcp-bridge", "b.zelvo"}, true},
      {"program path itself", {"--mcp-bridge"}, true},
      {"no arguments", {"zelvo"}, false},
      {"capitals", {"zelvo", "--MCP-BRIDGE"}, false},
      {"with a value", {"zelvo", "--mcp-bridge=1"}, false},
      {"single dash", {"zelvo", "-mcp-bridge"}, false},
      {"trailing blank", {"zelvo", "--mcp-bridge "}, false},
      {"leading blank", {"zelvo", " --mcp-bridge"}, false},
      {"prefix only", {"zelvo", "--mcp-bridg"}, false},
      {"empty argument", {"zelvo", ""}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_bridge_mode(c.args), c.bridge) << c.name;
  }
}

TEST(Mode, EtMcpOnlyForExactlyOne) {
  const std::pair<const char*, bool> cases[] = {
      {"1", true},   {"true", false}, {"01", false}, {"1 ", false},
      {" 1", false}, {"", false},     {"0", false},  {"yes", false},
  };
  for (const auto& [value, on] : cases) EXPECT_EQ(et_mcp_on(value), on) << '"' << value << '"';
  // A null pointer is what std::getenv gives for an unset variable, so it has to read as off.
  EXPECT_FALSE(et_mcp_on(nullptr));
}

TEST(Mode, ExerciseFilesKeptInOrder) {
  std::vector<std::string> args{"/opt/zelvo/zelvo",
                                "a.zelvo",
                                "b.ZELVO",
                                "c.json",
                                "d.zelvo.bak",
                                "/home/u/Έγγραφα/άσκηση.Zelvo",
                                "zelvo",
                                "/dir.zelvo/file",
                                ".zelvo",
                                "e.zelv",
                                "f.zelvoo"};
  // The ending is matched in either case and only at the very end: "d.zelvo.bak" and
  // "/dir.zelvo/file" drop out, while a bare ".zelvo" stays.
  std::vector<std::string> expected{"a.zelvo", "b.ZELVO", "/home/u/Έγγραφα/άσκηση.Zelvo", ".zelvo"};
  EXPECT_EQ(exercise_files(args), expected);
  EXPECT_TRUE(exercise_files({"/usr/bin/zelvo"}).empty());
}

TEST(State, RegistryKeepsTheFirstOfEachType) {
  zelvo::shell::state_registry registry;
  auto first = std::make_shared<zelvo::shell::Opened>();
  // A look-up before manage() gives null; it does not create the object.
  EXPECT_EQ(registry.try_get<zelvo::shell::Opened>(), nullptr);
  EXPECT_TRUE(registry.manage(first));
  // The second object is refused, not swapped in, so pointers already handed out still name the
  // registered one.
  EXPECT_FALSE(registry.manage(std::make_shared<zelvo::shell::Opened>()));
  EXPECT_EQ(registry.try_get<zelvo::shell::Opened>(), first);
  EXPECT_EQ(registry.try_get<zelvo::update::Pending>(), nullptr);
}

TEST(State, OpenedIsEmptiedByTake) {
  zelvo::shell::Opened opened;
  opened.append({"a.zelvo", "b.zelvo"});
  opened.append({"c.zelvo"});
  EXPECT_EQ(opened.take(), (std::vector<std::string>{"a.zelvo", "b.zelvo", "c.zelvo"}));
  EXPECT_TRUE(opened.take().empty());
}

TEST(State, PendingTakeLeavesNothing) {
  zelvo::update::Pending pending;
  EXPECT_FALSE(pending.take());
  pending.set(zelvo::update::Update{"0.2.0", "notes", "", "https://x/y", "sig"});
  // peek() leaves the update in place, which is why the take() after it still finds one.
  EXPECT_EQ(pending.peek()->version, "0.2.0");
  EXPECT_EQ(pending.take()->url, "https://x/y");
  EXPECT_FALSE(pending.take());
}

}  // namespace
