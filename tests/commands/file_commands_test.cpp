/*
 * Runs the file commands end to end: a call goes through a real dispatcher to the registered
 * handlers, which ask scripted dialogs instead of a user and then read or write real files in a
 * fresh folder. The fixture connects these parts in SetUp and removes the folder afterwards. A
 * test sets `dialogs.answer` or `waiting` before it calls, then checks the reply, what the dialog
 * was asked and what is on disk. Expected messages are Greek and must match exactly.
 */
#include "commands/file_commands.hpp"
#include "../lib/test_dir.hpp"
#include "commands/file_io.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <future>
#include <mutex>

namespace zelvo::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* app_url = "zelvo://app/index.html";

// Answers the dialogs as a user would and records what they were asked.
class scripted_dialogs : public file_dialogs {
 public:
  // Given to both kinds of dialog: a path is the user's choice, std::monostate a cancelled dialog,
  // and a string an error from the dialog itself.
  dialog_answer answer;
  // Both requests stay empty until their dialog is asked, which lets a test show that no dialog
  // was opened.
  std::optional<open_dialog_request> opened;
  std::optional<save_dialog_request> saved;

  dialog_answer choose_open(const open_dialog_request& r) override {
    opened = r;
    return answer;
  }
  dialog_answer choose_save(const save_dialog_request& r) override {
    saved = r;
    return answer;
  }
};

class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::fresh_test_dir("zelvo-commands-");
    services.dialogs = &dialogs;
    services.default_folder = [this] { return std::optional<fs::path>{dir}; };
    services.take_opened = [this] {
      std::lock_guard lock{opened_mutex};
      // Hands over the list and leaves an empty one behind, so a second call finds nothing.
      return std::exchange(waiting, {});
    };
    register_file_commands(d, services);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string call_body(incoming in) {
    // Waits for the reply, because open_file and save_file run on the pool; the promise stays
    // alive until the callback has set it.
    std::promise<std::string> done;
    d.dispatch(std::move(in), [&](const result& r) { done.set_value(r.body()); });
    return done.get_future().get();
  }
  std::string open_file(const char* args) {
    return call_body({"open_file", app_url, "main", true, args, {}});
  }
  std::string save(std::string bytes, std::optional<std::string> name) {
    // The false marks the body as raw bytes, which save_file requires.
    incoming in{"save_file", app_url, "main", false, std::move(bytes), {}};
    if (name) in.headers["x-file-name"] = *name;
    return call_body(std::move(in));
  }
  void write(const fs::path& p, std::string_view bytes) {
    std::ofstream{p, std::ios::binary} << bytes;
  }
  static std::string read(const fs::path& p) {
    std::ifstream f{p, std::ios::binary};
    return {std::istreambuf_iterator<char>{f}, {}};
  }
  // Counts what lies directly in `dir`, folders and links included, so a leftover temporary file
  // shows up as one entry too many.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator{dir}, {}));
  }

  fs::path dir;
  scripted_dialogs dialogs;
  file_services services;
  std::mutex opened_mutex;
  std::vector<fs::path> waiting;
  // Declared last and so destroyed first, while the dialogs, the mutex and the list that its
  // handlers use still exist.
  dispatcher d;
};

TEST_F(FileCommands, OpenFileShowsTheExerciseFilterInTheDefaultFolder) {
  auto file = dir / "x≤2.zelvo";
  write(file, R"j({"app":"zelvo","h":"#/l1?k=eq&q=x%3D2","name":"x=2","v":1})j");
  dialogs.answer = file;
  // The page sends the extension with its dot; the filter the dialog gets must be without it.
  auto body = open_file(R"j({"extensions":[".zelvo"]})j");
  EXPECT_EQ(json::parse(body), json::array({"x≤2.zelvo", read(file)}));
  ASSERT_TRUE(dialogs.opened);
  EXPECT_EQ(dialogs.opened->folder, dir);
  EXPECT_EQ(dialogs.opened->filter, (file_filter{"Άσκηση Zelvo", {"zelvo"}}));
  EXPECT_EQ(dialogs.opened->window_label, "main");
}

TEST_F(FileCommands, OpenFileCancelledIsNullAndOtherFiltersAreUpperCase) {
  dialogs.answer = std::monostate{};
  EXPECT_EQ(open_file(R"j({"extensions":["json"]})j"), "null");
  EXPECT_EQ(dialogs.opened->filter, (file_filter{"JSON", {"json"}}));
  // Neither "" nor "." leaves an extension once the dot is gone, so the dialog gets no filter at
  // all, not an empty one.
  EXPECT_EQ(open_file(R"j({"extensions":["", "."]})j"), "null");
  EXPECT_EQ(dialogs.opened->filter, std::nullopt);
}

// Each refusal is Greek and names the file by its name, never by its whole path.
TEST_F(FileCommands, OpenFileErrors) {
  // A text from the dialog is passed on unchanged as the error.
  dialogs.answer = std::string{"the chosen file is not on this computer"};
  EXPECT_EQ(open_file(R"j({"extensions":["zelvo"]})j"),
            R"j("the chosen file is not on this computer")j");
  auto latin1 = dir / "latin1.zelvo";
  // E9 is é in Latin-1, but in UTF-8 it opens a three-byte sequence that is missing here.
  write(latin1, "caf\xE9");
  auto locked = dir / "locked.zelvo";
  write(locked, "{}");
  fs::permissions(locked, fs::perms::none);
  fs::create_directories(dir / "folder.zelvo");
  const std::pair<fs::path, std::string> cases[] = {
      {dir / "missing.zelvo", "το «missing.zelvo» δεν υπάρχει"},
      {latin1, "το «latin1.zelvo» δεν είναι αρχείο κειμένου UTF-8"},
      {dir / "folder.zelvo", "το «folder.zelvo» είναι φάκελος, όχι αρχείο"},
      {"/dev/null", "το «null» δεν είναι κανονικό αρχείο"},
  };
  for (const auto& [path, text] : cases) {
    dialogs.answer = path;
    EXPECT_EQ(json::parse(open_file(R"j({"extensions":["zelvo"]})j")), text) << path;
  }
  // Kept out of the table because root can read the file despite its permissions, so the
  // expectation holds only for other users.
  dialogs.answer = locked;
  if (::geteuid() != 0)  // root reads it all the same
    EXPECT_EQ(json::parse(open_file(R"j({"extensions":["zelvo"]})j")),
              "το «locked.zelvo» δεν επιτρέπεται να διαβαστεί");
  fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(FileCommands, SaveFileProposesTheHeaderNameAndWrites) {
  auto target = dir / "out.zelvo";
  dialogs.answer = target;
  // The header carries the name percent-encoded: %E2%89%A4 is the three UTF-8 bytes of "≤", which
  // the dialog must be shown decoded.
  EXPECT_EQ(save("{\n \"app\": \"zelvo\"\n}", "x%E2%89%A42.zelvo"), "true");
  EXPECT_EQ(dialogs.saved->proposed_name, "x≤2.zelvo");
  EXPECT_EQ(dialogs.saved->filter, (file_filter{"Άσκηση Zelvo", {"zelvo"}}));
  EXPECT_EQ(read(target), "{\n \"app\": \"zelvo\"\n}");
  EXPECT_EQ(entries(), 1u);  // no temporary file left

  // Without the header the dialog proposes "zelvo" and has no extension to build a filter from.
  // The same target is chosen again, so this save also replaces an existing file.
  EXPECT_EQ(save("second", std::nullopt), "true");
  EXPECT_EQ(dialogs.saved->proposed_name, "zelvo");
  EXPECT_EQ(dialogs.saved->filter, std::nullopt);
  EXPECT_EQ(read(target), "second");
}

TEST_F(FileCommands, SaveFileCancelledWritesNothing) {
  dialogs.answer = std::monostate{};
  EXPECT_EQ(save("bytes", "a.zelvo"), "false");
  EXPECT_EQ(entries(), 0u);
}

TEST_F(FileCommands, SaveFileRefusesJsonArguments) {
  dialogs.answer = dir / "a.zelvo";
  EXPECT_EQ(call_body({"save_file", app_url, "main", true, R"j({"data":"x"})j", {}}),
            R"j("expected the file's bytes")j");
  // The refusal must come before the dialog, so the user is not asked for a place to save nothing.
  EXPECT_FALSE(dialogs.saved);
  EXPECT_EQ(entries(), 0u);
}

// Uses a file size limit to make a write fail partway. Passing the limit raises SIGXFSZ, which by
// default ends the process; with the signal ignored, the write returns an error instead.
TEST_F(FileCommands, FailedWriteKeepsTheExistingFile) {
  auto target = dir / "keep.zelvo";
  write(target, "old contents");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  dialogs.answer = target;

  // Writes past 1000 bytes fail (as on a full disk), whoever runs the test.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be put
  // back without privileges.
  rlimit small{1000, old.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto body = save(std::string(100000, 'x'), "keep.zelvo");
  ::setrlimit(RLIMIT_FSIZE, &old);

  EXPECT_EQ(json::parse(body), "δεν χωράει το «keep.zelvo» στον δίσκο");
  // 100000 bytes do not fit under the limit of 1000, yet the old text is intact: the save must not
  // truncate the target before the new bytes are written.
  EXPECT_EQ(read(target), "old contents");
  EXPECT_EQ(entries(), 1u);

  EXPECT_EQ(save("new", "keep.zelvo"), "true");
  EXPECT_EQ(read(target), "new");
  // The replacement must take over the mode of the file it replaces, here read and write for the
  // owner alone.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileCommands, SaveThroughALinkReplacesTheFileItLeadsTo) {
  // The real file has a folder of its own, so leftovers can be counted both beside the link and
  // beside the file.
  auto real_dir = dir / "real";
  fs::create_directories(real_dir);
  auto real = real_dir / "exercise.zelvo";
  write(real, "old");
  auto link = dir / "link.zelvo";
  fs::create_symlink(real, link);
  dialogs.answer = link;

  EXPECT_EQ(save("new", "link.zelvo"), "true");
  // Renaming a new file onto the chosen path would replace the link itself; it must remain, with
  // the new bytes in the file it points to.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), real);
  EXPECT_EQ(read(real), "new");
  EXPECT_EQ(entries(), 2u);  // the folder and the link: no temporary file left
  EXPECT_EQ(std::distance(fs::directory_iterator{real_dir}, {}), 1);
}

TEST_F(FileCommands, SaveOverALinkToNothingMakesItsTargetAndKeepsTheLink) {
  fs::create_directories(dir / "real");
  auto link = dir / "dangling.zelvo";
  // A relative link target counts from the folder of the link, not from the working directory, so
  // this one means real/x.zelvo inside `dir`.
  fs::create_symlink(fs::path{"real"} / "x.zelvo", link);  // relative, as `ln -s` makes it
  auto chain = dir / "chain.zelvo";
  // Makes a second link that leads to the first: the save has to follow both to find the place for
  // the file, and keep both.
  fs::create_symlink("dangling.zelvo", chain);
  dialogs.answer = chain;
  EXPECT_EQ(save("new", "chain.zelvo"), "true");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(chain));
  EXPECT_EQ(read(dir / "real" / "x.zelvo"), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator{dir / "real"}, {}), 1);
}

TEST_F(FileCommands, SaveOverALinkIntoAMissingFolderFailsAndKeepsTheLink) {
  auto link = dir / "dangling.zelvo";
  fs::create_symlink(dir / "gone" / "x.zelvo", link);
  dialogs.answer = link;
  // The message names the link the user chose, not x.zelvo behind it, and the missing folder is
  // not created.
  EXPECT_EQ(json::parse(save("new", "dangling.zelvo")),
            "ο φάκελος του «dangling.zelvo» δεν υπάρχει");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(dir / "gone"));
}

TEST_F(FileCommands, SaveKeepsAccessBitsButNotSetIdBits) {
  auto target = dir / "mode.zelvo";
  write(target, "old");
  // 04750 is set-user-ID plus rwxr-x---. It is set after the contents are written, since writing
  // to a file can clear the set-ID bits.
  ASSERT_EQ(::chmod(target.c_str(), 04750), 0);
  dialogs.answer = target;
  EXPECT_EQ(save("new", "mode.zelvo"), "true");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask 07777 keeps the set-ID and sticky bits in view, so 0750 proves that 04000 was dropped
  // and the rest kept.
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  EXPECT_EQ(read(target), "new");
}

TEST_F(FileCommands, SaveUnderTheLongestNameTheFolderAllows) {
  // 249 letters and the 6 bytes of ".zelvo" reach the usual Linux limit for one name. A temporary
  // file named by adding to the target's name would be too long to create.
  auto target = dir / (std::string(249, 'a') + ".zelvo");  // 255 bytes
  dialogs.answer = target;
  EXPECT_EQ(save("x", "a.zelvo"), "true");
  EXPECT_EQ(read(target), "x");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FileCommands, SaveIntoAMissingFolderIsAnError) {
  dialogs.answer = dir / "nope" / "a.zelvo";
  EXPECT_EQ(json::parse(save("x", "a.zelvo")), "ο φάκελος του «a.zelvo» δεν υπάρχει");
}

TEST_F(FileCommands, OpenedFilesEmptiesTheListOnce) {
  auto good = dir / "a.zelvo";
  write(good, "{\"app\":\"zelvo\"}");
  auto bad = dir / "b.ZELVO";
  write(bad, "\xFF\xFE");
  // One good file and two bad ones: each gets its own entry of name, text and error, and a failure
  // does not stop the others. The errors leave out the name, as the entry already has it.
  waiting = {good, bad, dir / "missing.zelvo"};

  auto first = json::parse(call_body({"opened_files", app_url, "main", true, "", {}}));
  EXPECT_EQ(first, json::parse(R"j([["a.zelvo","{\"app\":\"zelvo\"}",""],)j"
                               R"j(["b.ZELVO","","δεν είναι αρχείο κειμένου UTF-8"],)j"
                               R"j(["missing.zelvo","","δεν υπάρχει"]])j"));
  EXPECT_EQ(call_body({"opened_files", app_url, "main", true, "", {}}), "[]");
}

TEST_F(FileCommands, OversizedFilesAreRefused) {
  auto big = dir / "big.zelvo";
  // One byte over the limit, the smallest size that must be refused.
  write(big, std::string(max_open_bytes + 1, 'a'));
  dialogs.answer = big;
  EXPECT_EQ(json::parse(open_file(R"j({"extensions":["zelvo"]})j")),
            "το «big.zelvo» είναι πολύ μεγάλο για αρχείο άσκησης (πάνω από 4 MiB)");
}

TEST_F(FileCommands, PipesAndDevicesAreNotReadAsExercises) {
  auto fifo = dir / "pipe.zelvo";
  // Opening a pipe to read normally waits for a writer, and /dev/zero has no end, so the kind of
  // file must be settled before any reading; otherwise this test would hang or run on.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  waiting = {fifo, "/dev/zero"};
  auto list = json::parse(call_body({"opened_files", app_url, "main", true, "", {}}));
  EXPECT_EQ(
      list,
      json::parse(
          R"j([["pipe.zelvo","","δεν είναι κανονικό αρχείο"],["zero","","δεν είναι κανονικό αρχείο"]])j"));
}

TEST(FileNames, DisplayNameOfAPath) {
  EXPECT_EQ(display_name("/home/u/Άσκηση.zelvo"), "Άσκηση.zelvo");
  // The root has no last component, so a fixed name stands in.
  EXPECT_EQ(display_name("/"), "file");
  // The invalid byte becomes U+FFFD, so the name can go into a JSON reply.
  EXPECT_EQ(display_name("/tmp/a\xFF.zelvo"), "a\xEF\xBF\xBD.zelvo");
}

}  // namespace
}  // namespace zelvo::commands
