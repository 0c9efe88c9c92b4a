/*
 * Checks how a PDF export chooses its target, prints and leaves files behind, using real temporary
 * folders but a fake printer and fake dialogs. The first tests call the naming and path helpers
 * directly. The Export tests go through run(), which builds a command call and hands it to
 * pdf_page; that takes the home, dialogs and printer from `services`, and the tests then compare
 * the result with the files on disk. The last test covers the wait for a file to stop growing.
 */
#include "pdf/pdf_export.hpp"
#include "../lib/test_dir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace zelvo::pdf {
namespace {

using nlohmann::json;

// Binary mode keeps every byte, so results can be compared exactly. A file that cannot be opened
// reads as an empty string.
std::string read(const fs::path& p) {
  std::ifstream f{p, std::ios::binary};
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Makes the missing parent folders first. The temporary stream closes at the end of its statement,
// so the text is in the file before the caller goes on.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream{p, std::ios::binary} << text;
}

// A folder of its own per test, with a home inside and a folder outside that home.
class Folders : public ::testing::Test {
 protected:
  // The home lies two levels below the root, so a path that climbs out of it, or a sibling such as
  // user2, still falls inside the test's own folder.
  void SetUp() override {
    root = test::fresh_test_dir("zelvo-pdf-");
    home = root / "home" / "user";
    outside = root / "elsewhere";
    fs::create_directories(home);
    fs::create_directories(outside);
  }
  // remove_all deletes a symbolic link itself and does not follow it, so the links made by the
  // tests are no danger to their targets.
  void TearDown() override { fs::remove_all(root); }

  fs::path root, home, outside;
};

TEST(FileName, ReplacesWhatNoFileNameMayHoldAndFallsBackToTheProduct) {
  struct row {
    std::string given, expected;
  };
  // One row gives its length explicitly, because a zero byte would otherwise end the string early.
  // Each forbidden character becomes one dash, spaces at both ends go, and characters of several
  // bytes such as ≤ stay whole.
  const row rows[] = {
      {"x<2", "x-2"},
      {"", "Zelvo"},
      {"   \t ", "Zelvo"},
      {"  Εξίσωση: 2x+1=7  ", "Εξίσωση- 2x+1=7"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a-b-c-d-e-f-g-h-i-j"},
      {std::string{"a\0b", 3}, "a-b"},
      {"x ≤ 2", "x ≤ 2"},
  };
  for (const auto& r : rows) EXPECT_EQ(file_name(r.given), r.expected) << r.given;
}

TEST(FileName, ALongNameIsCutAtACharacterBoundary) {
  std::string greek;
  for (int i = 0; i < 150; ++i) greek += "λ";  // two bytes each
  auto cut = file_name("x" + greek);
  // The input is 1 + 150 * 2 = 301 bytes. A cut between characters leaves 1 + 2k bytes, which is
  // odd, so the longest name that fits is 199 bytes and an even size means half a letter was kept.
  EXPECT_LE(cut.size(), 200u);
  EXPECT_EQ(cut.size() % 2, 1u) << "a character was split";
}

TEST_F(Folders, GivenPathsFollowTheAbsoluteHomeAndExtensionRules) {
  // The links cover the ways a path that looks local can lead elsewhere: a folder link and a file
  // link out of the home, and a link to nothing. A link that stays inside the home is there as the
  // accepted case.
  fs::create_symlink(outside, home / "link-out");
  write(outside / "there.pdf", "x");
  fs::create_symlink(outside / "there.pdf", home / "file-out.pdf");
  fs::create_directories(home / "real");
  fs::create_symlink(home / "real", home / "link-in");
  fs::create_symlink(root / "nothing", home / "dangling.pdf");

  struct row {
    std::string given;
    // Holds the resolved path on success and the message on refusal, so one comparison checks both
    // the kind of result and its value.
    std::variant<fs::path, std::string> expected;
  };
  // The user2 row starts with the same characters as the home and would pass a plain text
  // comparison. A path with ".." gets the path error wherever it would end up, and the extension
  // is matched without regard to case but kept as given.
  const row rows[] = {
      {"~/Desktop/a.PDF", home / "Desktop" / "a.PDF"},
      {"  ~/a.pdf  ", home / "a.pdf"},
      {(home / "b.Pdf").string(), home / "b.Pdf"},
      {(home / "x" / "." / "c.pdf").string(), home / "x" / "c.pdf"},
      {"~/link-in/d.pdf", home / "real" / "d.pdf"},
      {"~/../x.pdf", std::string{path_error}},
      {"a.pdf", std::string{path_error}},
      {"C:\\x.pdf", std::string{path_error}},
      {"~", std::string{path_error}},
      {(home / "a" / ".." / ".." / "x.pdf").string(), std::string{path_error}},
      {(outside / "x.pdf").string(), std::string{home_error}},
      {"/x.pdf", std::string{home_error}},
      {"~/", std::string{home_error}},
      {(root / "home" / "user2" / "x.pdf").string(), std::string{home_error}},
      {"~/link-out/x.pdf", std::string{home_error}},
      {"~/file-out.pdf", std::string{home_error}},
      {"~/dangling.pdf", std::string{home_error}},
      {"~/a.txt", std::string{extension_error}},
      {"~/a.pdf.txt", std::string{extension_error}},
      {"~/pdf", std::string{extension_error}},
  };
  for (const auto& r : rows) EXPECT_EQ(resolve_given_path(r.given, home), r.expected) << r.given;
}

TEST_F(Folders, AHomeReachedThroughALinkStillHoldsItsFiles) {
  fs::create_symlink(home, root / "home-link");
  // The result names the real folder, not the link, because the home is resolved in the same way
  // as the given path. Resolving only one of them would make the file look as if it lay outside.
  EXPECT_EQ(resolve_given_path("~/a.pdf", root / "home-link"),
            (std::variant<fs::path, std::string>{home / "a.pdf"}));
}

TEST_F(Folders, DefaultTargetAndFreeNames) {
  EXPECT_EQ(default_target(home / "Documents", home, "a"), home / "Documents" / "Zelvo" / "a.pdf");
  EXPECT_EQ(default_target(std::nullopt, home, "a"), home / "Zelvo" / "a.pdf");
  EXPECT_EQ(free_name(home / "a.pdf"), home / "a.pdf");
  write(home / "a.pdf", "1");
  write(home / "a (2).pdf", "2");
  // A link to nothing counts as a taken name, although a plain existence check follows the link
  // and finds no file. The next free name is therefore number 4.
  fs::create_symlink(root / "nothing", home / "a (3).pdf");
  EXPECT_EQ(free_name(home / "a.pdf"), home / "a (4).pdf");
}

// Writes what a print would, or fails after a partial file, as told.
class fake_printer : public printer {
 public:
  std::string content{"%PDF-1.4 fake\n%%EOF\n"};
  // When set, the printer leaves half a file behind and returns this text, so a test can see
  // whether the remains are cleared away.
  std::optional<std::string> fail;
  std::vector<fs::path> printed;
  std::string label;

  std::optional<std::string> print_to_pdf(const std::string& l, const fs::path& file,
                                          std::chrono::milliseconds) override {
    label = l;
    printed.push_back(file);
    if (fail) {
      write(file, "%PDF-1.4 half");
      return fail;
    }
    write(file, content);
    return std::nullopt;
  }
};

class answering_dialogs : public commands::file_dialogs {
 public:
  commands::dialog_answer answer;
  // Stays empty until a save dialog is asked for, and then keeps the request for the test to
  // inspect.
  std::optional<commands::save_dialog_request> asked;
  commands::dialog_answer choose_open(const commands::open_dialog_request&) override {
    return std::monostate{};
  }
  commands::dialog_answer choose_save(const commands::save_dialog_request& r) override {
    asked = r;
    return answer;
  }
};

// Connects the export to fakes and to the temporary home. The services point at members of the
// fixture and the functions read them when called, so a test can change the answer, the content or
// the home right up to run().
class Export : public Folders {
 protected:
  void SetUp() override {
    Folders::SetUp();
    services.dialogs = &dialogs;
    services.print = &print;
    services.home = [this] { return std::optional<fs::path>{home}; };
    services.documents = [this] { return std::optional<fs::path>{home / "Documents"}; };
    services.open = [this](const fs::path& p) { opened.push_back(p); };
    services.poll_every = std::chrono::milliseconds{5};
    // With 5 ms between polls, a file that never becomes complete is given up after about 200 ms.
    services.max_polls = 40;
  }

  // Builds the call by hand, without the dispatcher, so an argument error reaches the test as an
  // exception. The "main" at the end is the window label that the printer and the dialog are
  // expected to receive.
  commands::result run(json args) {
    commands::call c{*commands::find_command("pdf_page"), std::move(args), false, {}, {},
                     "zelvo://localhost/index.html",      "main"};
    return pdf_page(c, services);
  }

  std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator{folder}) out.push_back(e.path().filename());
    // The order in which a folder is listed is unspecified, so the names are sorted before they
    // are compared. Hidden files are listed too, which is how a forgotten temporary file would
    // show.
    std::sort(out.begin(), out.end());
    return out;
  }

  fake_printer print;
  answering_dialogs dialogs;
  export_services services;
  std::vector<fs::path> opened;
};

TEST_F(Export, WithoutPathOrDialogTheFileGoesToDocumentsZelvo) {
  auto r = run({{"name", "x<2"}, {"path", nullptr}, {"dialog", false}, {"open", true}});
  auto target = home / "Documents" / "Zelvo" / "x-2.pdf";
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value(), target.string());
  EXPECT_EQ(read(target), print.content);
  // The hidden file that was printed to is gone, and only the final name is left.
  EXPECT_EQ(files_in(target.parent_path()), std::vector<fs::path>{"x-2.pdf"});
  EXPECT_EQ(opened, std::vector<fs::path>{target});
  EXPECT_EQ(print.label, "main");
  // The print went to a hidden file beside the target, never to the target itself.
  ASSERT_EQ(print.printed.size(), 1u);
  EXPECT_EQ(print.printed[0].parent_path(), target.parent_path());
  EXPECT_NE(print.printed[0], target);

  // A path of blanks counts as no path, and a blank name falls back to the product's name. With
  // "open" false the list of opened files stays at one.
  auto blank = run({{"name", "  "}, {"path", "   "}, {"dialog", false}, {"open", false}});
  EXPECT_EQ(blank.value(), (home / "Documents" / "Zelvo" / "Zelvo.pdf").string());
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(Export, AnAssistantsPathNeverReplacesAFile) {
  write(home / "out" / "a.pdf", "mine");
  auto r = run({{"name", "n"}, {"path", "~/out/a.pdf"}, {"dialog", false}, {"open", false}});
  ASSERT_TRUE(r.ok()) << r.error();
  // The name was taken, so the export moves to the next free one and returns the path it really
  // used.
  EXPECT_EQ(r.value(), (home / "out" / "a (2).pdf").string());
  EXPECT_EQ(read(home / "out" / "a.pdf"), "mine");
  EXPECT_EQ(read(home / "out" / "a (2).pdf"), print.content);
  // So does the default path.
  write(home / "Documents" / "Zelvo" / "n.pdf", "old");
  EXPECT_EQ(run({{"name", "n"}, {"path", nullptr}, {"dialog", false}, {"open", false}}).value(),
            (home / "Documents" / "Zelvo" / "n (2).pdf").string());
  EXPECT_EQ(read(home / "Documents" / "Zelvo" / "n.pdf"), "old");
}

TEST_F(Export, RefusedPathsPrintNothing) {
  fs::create_symlink(outside, home / "away");
  const std::pair<std::string, std::string_view> rows[] = {
      {"a.pdf", path_error},
      {"~/../x.pdf", path_error},
      {(outside / "x.pdf").string(), home_error},
      {"~/away/x.pdf", home_error},
      {"~/a.txt", extension_error},
  };
  for (const auto& [path, error] : rows) {
    auto r = run({{"name", "n"}, {"path", path}, {"dialog", false}, {"open", false}});
    EXPECT_FALSE(r.ok()) << path;
    EXPECT_EQ(r.error(), error) << path;
  }
  // The refusal must come before the printer is called, and nothing may have been written through
  // the link to the outer folder.
  EXPECT_TRUE(print.printed.empty());
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(Export, AFailedPrintLeavesTheOldFileByteForByte) {
  // The length is given because of the zero byte in the middle; without it the string would stop
  // after the line end. The bytes that are not text show that the old file is left exactly as it
  // was.
  const std::string old = std::string{"%PDF-1.7\n\0\x01\xff old", 16};
  write(home / "keep.pdf", old);
  dialogs.answer = home / "keep.pdf";
  print.fail = "the web view did not write the PDF: no printer";
  auto r = run({{"name", "n"}, {"path", nullptr}, {"dialog", true}, {"open", true}});
  EXPECT_EQ(r.error(), "the web view did not write the PDF: no printer");
  EXPECT_EQ(read(home / "keep.pdf"), old);
  // The printer had already written half a file, so this also shows that the partial file was
  // removed.
  EXPECT_EQ(files_in(home), std::vector<fs::path>{"keep.pdf"});
  EXPECT_TRUE(opened.empty());
}

TEST_F(Export, AnEmptyFileIsNotAPdf) {
  write(home / "keep.pdf", "old");
  dialogs.answer = home / "keep.pdf";
  // The printer still reports success, so the export has to notice by itself that the file has no
  // content and must not put it in place of the old one.
  print.content = "";
  auto r = run({{"name", "n"}, {"path", nullptr}, {"dialog", true}, {"open", false}});
  EXPECT_EQ(r.error(), not_written);
  EXPECT_EQ(read(home / "keep.pdf"), "old");
  EXPECT_EQ(files_in(home), std::vector<fs::path>{"keep.pdf"});
}

TEST_F(Export, TheDialogProposesTheNameAndMayReplaceWhatTheUserChose) {
  write(home / "keep.pdf", "old");
  dialogs.answer = home / "keep.pdf";
  // With the dialog on, the given path is not used and the user's choice decides. An existing file
  // may be replaced here, unlike on the paths without a dialog.
  auto r =
      run({{"name", "Εξίσωση: x"}, {"path", "~/ignored.pdf"}, {"dialog", true}, {"open", false}});
  EXPECT_EQ(r.value(), (home / "keep.pdf").string());
  EXPECT_EQ(read(home / "keep.pdf"), print.content);
  ASSERT_TRUE(dialogs.asked);
  EXPECT_EQ(dialogs.asked->proposed_name, "Εξίσωση- x.pdf");
  EXPECT_EQ(dialogs.asked->filter, (commands::file_filter{"PDF", {"pdf"}}));
  EXPECT_EQ(dialogs.asked->window_label, "main");

  // The user cancels. That is a success with a null value, not an error, and the count of prints
  // below stays at one.
  dialogs.answer = std::monostate{};
  EXPECT_TRUE(
      run({{"name", "n"}, {"path", nullptr}, {"dialog", true}, {"open", false}}).value().is_null());
  EXPECT_EQ(print.printed.size(), 1u);
}

TEST_F(Export, AFolderThatCannotBeMadeIsNamed) {
  // A plain file stands where a folder is needed, so making the folder fails.
  write(home / "file", "x");
  auto r = run({{"name", "n"}, {"path", "~/file/sub/a.pdf"}, {"dialog", false}, {"open", false}});
  // Only the start of the message is compared, because the reason after the colon comes from the
  // system.
  EXPECT_EQ(r.error().rfind((home / "file" / "sub").string() + ": ", 0), 0u) << r.error();
}

TEST_F(Export, WrongArgumentsAreRefused) {
  // The dispatcher replies with the argument error's text.
  EXPECT_THROW(run({{"name", "n"}, {"path", 3}, {"dialog", false}, {"open", false}}),
               commands::argument_error);
  // A missing name is refused just like a value of the wrong type.
  EXPECT_THROW(run({{"path", nullptr}, {"dialog", false}, {"open", false}}),
               commands::argument_error);
  EXPECT_THROW(run({{"name", "n"}, {"path", nullptr}, {"dialog", "yes"}, {"open", false}}),
               commands::argument_error);
  EXPECT_TRUE(print.printed.empty());
}

TEST_F(Export, WithoutAHomeNothingIsWritten) {
  // The documents folder is still known here, but the export must stop with the missing home all
  // the same.
  services.home = [] { return std::optional<fs::path>{}; };
  EXPECT_EQ(run({{"name", "n"}, {"path", nullptr}, {"dialog", false}, {"open", false}}).error(),
            no_home);
}

TEST(WaitWritten, NeedsTheSameSizeReadInARowAndStopsAtTheDeadline) {
  // The process number keeps test runs at the same time from using the same file.
  auto file = fs::temp_directory_path() / ("zelvo-pdf-wait-" + std::to_string(::getpid()));
  auto soon = std::chrono::steady_clock::now() + std::chrono::seconds{5};
  EXPECT_FALSE(wait_written(file, 1, 3, std::chrono::milliseconds{1}, soon));  // missing
  write(file, "");
  EXPECT_FALSE(wait_written(file, 1, 3, std::chrono::milliseconds{1}, soon));  // empty
  write(file, "abc");
  // Four equal sizes are needed and four reads allowed, so the first read counts as one of them.
  // With only three reads the same file is not accepted.
  EXPECT_TRUE(wait_written(file, 4, 4, std::chrono::milliseconds{1}, soon));
  EXPECT_FALSE(wait_written(file, 4, 3, std::chrono::milliseconds{1}, soon));
  auto started = std::chrono::steady_clock::now();
  // A thousand reads 50 ms apart would take 50 s, so the deadline must end the wait. In 120 ms
  // there is time for about three reads, one short of the four equal ones needed.
  EXPECT_FALSE(wait_written(file, 4, 1000, std::chrono::milliseconds{50},
                            started + std::chrono::milliseconds{120}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds{1000});
  fs::remove(file);
}

}  // namespace
}  // namespace zelvo::pdf
