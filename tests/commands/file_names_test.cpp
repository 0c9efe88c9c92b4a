/*
 * Pins the text rules behind the open and save dialogs: turning a percent-encoded header into a
 * proposed file name, cutting long names, checking UTF-8, and building extension filters and glob
 * patterns. Each test passes literal input to free functions and compares the result, so the tests
 * share no state and can run in any order.
 */
#include "commands/file_names.hpp"

#include <gtest/gtest.h>

namespace zelvo::commands {
namespace {

struct header_case {
  std::optional<std::string> header;
  std::string proposed;
};

// The fallback name has to be chosen after decoding, since %20%20 and %2E only turn out to be
// blank or a lone dot then. A broken escape such as 50%zz is kept as written, while decoded
// slashes become the look-alike ∕ and control characters become spaces.
TEST(SaveName, FromTheFileNameHeader) {
  const header_case cases[] = {
      {std::nullopt, "zelvo"},
      {"", "zelvo"},
      {"x%E2%89%A42.zelvo", "x≤2.zelvo"},
      {"%CE%86%CF%83%CE%BA%CE%B7%CF%83%CE%B7.zelvo", "Άσκηση.zelvo"},
      {"a b.json", "a b.json"},
      {"100%", "100%"},
      {"50%zz.zelvo", "50%zz.zelvo"},
      {"raw\xCE\xB1.zelvo", "zelvo"},          // not visible ASCII
      {"%FF%FE.zelvo", "zelvo"},               // not UTF-8 once decoded
      {"..%2F..%2F.bashrc", "..∕..∕.bashrc"},  // one name, never a path
      {"%2Fetc%2Fpasswd", "∕etc∕passwd"},
      {"a%00b.zelvo", "a b.zelvo"},
      {"tab\there.zelvo", "tab here.zelvo"},
      {"%20%20", "zelvo"},
      {"..", "zelvo"},
      {"%2E", "zelvo"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(save_name_from_header(c.header), c.proposed) << c.header.value_or("<none>");
}

TEST(SaveName, LongNamesAreCutAtACharacterBoundaryKeepingTheExtension) {
  std::string greek;
  for (int i = 0; i < 200; ++i) greek += "α";  // 400 bytes
  // The limit counts bytes. Of 255, the extension takes 6 and leaves 249, but each α needs two, so
  // at most 124 letters (248 bytes) fit and a cut at 249 would split one.
  auto cut = clean_file_name(greek + ".zelvo");
  ASSERT_TRUE(cut);
  EXPECT_LE(cut->size(), 255u);
  EXPECT_TRUE(cut->ends_with("α.zelvo"));
  EXPECT_TRUE(is_valid_utf8(*cut));
}

TEST(Utf8, ValidatesStrictly) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("Άσκηση ≤ 𝑥"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(is_valid_utf8("\xCE"));              // cut
  // The literal is split because a hex escape takes every hex digit after it, so the b would
  // become part of \xFF. The bad byte turns into U+FFFD, three bytes in UTF-8.
  EXPECT_EQ(lossy_utf8("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(Filters, OpenDialog) {
  EXPECT_EQ(clean_extensions({".zelvo", "..json", "", "..."}),
            (std::vector<std::string>{"zelvo", "json"}));
  EXPECT_EQ(open_filter({"zelvo"}), (file_filter{"Άσκηση Zelvo", {"zelvo"}}));
  EXPECT_EQ(open_filter({"json"}), (file_filter{"JSON", {"json"}}));
  EXPECT_EQ(open_filter({"zelvo", "json"}), (file_filter{"ZELVO, JSON", {"zelvo", "json"}}));
  EXPECT_EQ(open_filter({}), std::nullopt);
}

TEST(Filters, SaveDialog) {
  EXPECT_EQ(save_filter("x≤2.zelvo"), (file_filter{"Άσκηση Zelvo", {"zelvo"}}));
  EXPECT_EQ(save_filter("lysi.pdf"), (file_filter{"PDF", {"pdf"}}));
  // No dot, only a leading dot, or nothing after the last dot all count as having no extension,
  // hence no filter.
  EXPECT_EQ(save_filter("zelvo"), std::nullopt);
  EXPECT_EQ(save_filter(".hidden"), std::nullopt);
  EXPECT_EQ(save_filter("trailing."), std::nullopt);
}

TEST(Filters, GlobIgnoresLetterCase) {
  EXPECT_EQ(case_insensitive_glob("zelvo"), "*.[zZ][eE][lL][vV][oO]");
  EXPECT_EQ(case_insensitive_glob("mp4"), "*.[mM][pP]4");
  // The star goes in brackets so that the pattern matches it literally instead of as a wildcard.
  EXPECT_EQ(case_insensitive_glob("a*"), "*.[aA][*]");
}

}  // namespace
}  // namespace zelvo::commands
