/*
 * Pins the constants built into the program to literal values, so that a changed policy, name or
 * update setting fails a test before it reaches users. The policy is checked twice: once as a
 * whole text, and once by the order of its directives, which also holds for builds with other
 * hosts.
 */
#include <gtest/gtest.h>

#include "zelvo/config.hpp"

namespace {

using namespace zelvo;

TEST(Config, SecurityPolicyExactlyAsBuilt) {
  // The expected text spells out these two IPC values, so a build with others can't match it and
  // is skipped.
  if (config::ipc_http != "http://ipc.localhost" || config::ipc_scheme != "ipc")
    GTEST_SKIP() << "built with other hosts";
  const std::string_view expected =
      "default-src 'self'; "
      "script-src 'self' 'unsafe-eval' 'wasm-unsafe-eval' blob:; "
      "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
      "font-src 'self' data: https://fonts.gstatic.com; "
      "img-src 'self' data: blob:; "
      "media-src 'self' blob: data:; "
      "connect-src 'self' ipc: http://ipc.localhost data: blob:; "
      "worker-src 'self' blob:; "
      "object-src 'none'; "
      "base-uri 'self'";
  EXPECT_EQ(config::csp, expected);
  EXPECT_EQ(config::csp.size(), std::size_t{ZELVO_CSP_LENGTH});
}

TEST(Config, PolicyDirectivesInOrder) {
  const char* order[] = {"default-src", "script-src",  "style-src",  "font-src",   "img-src",
                         "media-src",   "connect-src", "worker-src", "object-src", "base-uri"};
  std::size_t at = 0;
  for (const char* directive : order) {
    auto found = config::csp.find(directive, at);
    ASSERT_NE(found, std::string_view::npos) << directive;
    // The next search starts at this match, so a directive placed earlier than its turn is not
    // found.
    at = found;
  }
  // Browsers ignore 'unsafe-inline' in a directive that also has a hash or nonce, so one in
  // style-src would block the page's inline styles.
  EXPECT_EQ(config::csp.find("sha256-"), std::string_view::npos);
  EXPECT_EQ(config::csp.find("nonce-"), std::string_view::npos);
}

TEST(Config, PackageInformation) {
  EXPECT_EQ(config::product, "Zelvo");
  EXPECT_EQ(config::identifier, "com.kwern.zelvo.desktop");
  EXPECT_EQ(config::package_name, "et-zelvo");
  EXPECT_EQ(config::slug, "zelvo");
  std::string core = std::to_string(config::version_major) + "." +
                     std::to_string(config::version_minor) + "." +
                     std::to_string(config::version_patch);
  // A prefix match leaves room for a suffix after the three numbers.
  EXPECT_TRUE(config::version.starts_with(core));
}

TEST(Config, UpdaterSettings) {
  EXPECT_TRUE(config::update_endpoint.starts_with("https://"));
  EXPECT_TRUE(config::update_endpoint.ends_with("/zelvo/update.json"));
  EXPECT_TRUE(config::update_require_signed_version);
  EXPECT_EQ(config::update_install_mode, "passive");
}

}  // namespace
