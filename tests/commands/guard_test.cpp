/*
 * Checks the decisions about who may call commands, made from two separate inputs: the URL a view
 * shows and the origin of the calling document. The scheme parser is tested on its own, as scheme
 * comparison depends on lower-casing. All the functions are called directly with literals, with no
 * window or shell.
 */
#include "commands/guard.hpp"

#include <gtest/gtest.h>

namespace zelvo::commands {
namespace {

struct url_case {
  const char* url;
  bool ours;
};

TEST(Guard, AcceptsOnlyTheAppSchemeAndItsBlobs) {
  const url_case cases[] = {
      {"zelvo://app/index.html", true},
      {"zelvo://localhost/index.html#/l1?k=eq&q=x", true},
      {"ZELVO://app/help.html", true},
      {"zelvo:/index.html", true},
      {"blob:zelvo://app/6f1c0c1e-2b7d-4a36-9a0b-1d0b9a5f0c11", true},
      {"blob:ZELVO://app/1", true},
      // foreign
      {"data:text/html,<script>alert(1)</script>", false},
      {"about:blank", false},
      {"about:srcdoc", false},
      {"http://localhost/", false},
      {"http://127.0.0.1:8080/", false},
      {"http://zelvo.localhost/index.html", false},
      {"https://zelvo.localhost/index.html", false},
      {"http://ipc.localhost/", false},
      {"ipc://localhost/save_file", false},
      {"https://example.org/", false},
      {"https://zelvo.example.org/", false},
      {"file:///home/user/a.html", false},
      {"blob:null/1234", false},
      {"blob:https://example.org/1234", false},
      {"blob:blob:zelvo://app/1", false},
      {"blob:data:text/html,x", false},
      {"zelvox://app/", false},
      {"xzelvo://app/", false},
      {" zelvo://app/", false},
      {"zelvo", false},
      {"", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_origin(c.url), c.ours) << c.url;
}

// An empty optional means the URL is accepted; otherwise the result is the error text. A URL that
// could not be read is refused like a foreign one.
TEST(Guard, RequireRefusesUnreadableAndForeignUrls) {
  EXPECT_EQ(require_app_origin(std::string{"zelvo://app/index.html"}), std::nullopt);
  EXPECT_EQ(require_app_origin(std::nullopt), "not allowed");
  EXPECT_EQ(require_app_origin(std::string{"data:text/html,x"}), "not allowed");
  EXPECT_EQ(require_app_origin(std::string{"https://example.org/"}), "not allowed");
}

// Browsers send the text "null" for an opaque origin, so it must be refused just like a missing or
// empty value.
TEST(Guard, TheCallingDocumentMustBeTheProgramsPage) {
  EXPECT_TRUE(is_app_document(std::string{"zelvo://localhost"}));
  EXPECT_FALSE(is_app_document(std::nullopt));
  EXPECT_FALSE(is_app_document(std::string{"null"}));
  EXPECT_FALSE(is_app_document(std::string{""}));
  EXPECT_FALSE(is_app_document(std::string{"https://example.org"}));
  EXPECT_FALSE(is_app_document(std::string{"ipc://localhost"}));
}

// A scheme starts with a letter and continues with letters, digits, plus, dot or hyphen up to the
// first colon; the space in "a b:x" therefore leaves no scheme at all.
TEST(Guard, SchemeIsLowerCasedAndValidated) {
  EXPECT_EQ(url_scheme("HTTPS://x"), "https");
  EXPECT_EQ(url_scheme("a+b.c-d:x"), "a+b.c-d");
  EXPECT_EQ(url_scheme("1abc:x"), std::nullopt);
  EXPECT_EQ(url_scheme(":x"), std::nullopt);
  EXPECT_EQ(url_scheme("no colon"), std::nullopt);
  EXPECT_EQ(url_scheme("a b:x"), std::nullopt);
}

}  // namespace
}  // namespace zelvo::commands
