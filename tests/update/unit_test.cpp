// The updater's pure parts: versions, the trusted comment's version word, dates, lengths, progress.
#include <gtest/gtest.h>

#include "update/http.hpp"
#include "update/minisign.hpp"
#include "update/semver.hpp"
#include "update/updater.hpp"

using namespace zelvo::update;

TEST(Semver, ComparesByPrecedence) {
  struct row {
    const char* a;
    const char* b;
    int want;
  };
  // Numbers compare as numbers, so 0.1.10 is above 0.1.9. A pre-release is below its release, a
  // longer one is above its own prefix, and a numeric part is below a word (alpha.1 before
  // alpha.beta). Build data does not count, and a leading v is accepted.
  const row rows[] = {
      {"0.1.7", "0.1.6", 1},
      {"0.1.6", "0.1.6", 0},
      {"0.1.5", "0.1.6", -1},
      {"0.2.0", "0.1.60", 1},
      {"1.0.0", "0.99.99", 1},
      {"0.1.10", "0.1.9", 1},
      {"0.1.7-rc.1", "0.1.6", 1},
      {"0.1.6-rc.1", "0.1.6", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-rc.1", "1.0.0", -1},
      {"0.1.6+build.5", "0.1.6", 0},
      {"v0.1.7", "0.1.6", 1},
  };
  for (const auto& r : rows) {
    auto a = semver::parse(r.a), b = semver::parse(r.b);
    ASSERT_TRUE(a && b) << r.a << " " << r.b;
    auto c = compare(*a, *b);
    // Reduces the result to -1, 0 or 1, so only its sign matters.
    EXPECT_EQ(c > 0 ? 1 : c < 0 ? -1 : 0, r.want) << r.a << " vs " << r.b;
  }
}

TEST(Semver, RefusesWhatIsNotAVersion) {
  // Near misses: too few or too many parts, leading zeros (also in a numeric pre-release part), an
  // empty pre-release or build part, and a blank that is not trimmed.
  for (const char* bad : {"", "0.1", "0.1.6.1", "01.1.6", "0.1.x", "0.1.6-", "0.1.6-01", "0.1.6+",
                          "latest", " 0.1.6"})
    EXPECT_FALSE(semver::parse(bad)) << bad;
  // is_newer passes a parse failure on as a check_error that quotes the text, so a bad version is
  // not mistaken for "no update".
  auto err = is_newer("soon", "0.1.6");
  ASSERT_TRUE(std::holds_alternative<check_error>(err));
  EXPECT_EQ(std::get<check_error>(err).text, "invalid value for `version`: \"soon\"");
}

TEST(TrustedComment, NamesTheVersionAsAWholeWord) {
  struct row {
    const char* text;
    bool want;
  };
  const row rows[] = {
      {"zelvo 0.1.7", true},
      {"0.1.7", true},
      {"version: 0.1.7, linux", true},
      {"zelvo-0.1.7.bin", true},
      {"file:zelvo_0.1.7", true},
      {"v0.1.7", true},
      {"timestamp:1767175200\tfile:zelvo 0.1.7", true},
      {"zelvo 0.1.70", false},
      {"zelvo 10.1.7", false},
      {"zelvo 0.1.7-rc.1", false},
      {"zelvo 0.1.7+2", false},
      {"zelvo 0.1.7.1", false},
      {"zelvo 1.0.1.7", false},
      {"zelvov0.1.7", false},
      {"zelvo 0.1.6", false},
      {"", false},
  };
  for (const auto& r : rows) EXPECT_EQ(names_version(r.text, "0.1.7"), r.want) << r.text;
}

TEST(Manifest, DatesAreRfc3339) {
  // A lower-case t, a fraction, an offset and second 60 (a leap second) are all valid, and 2024
  // has a 29 February.
  for (const char* ok : {"2026-12-31T10:00:00Z", "2026-12-31T10:00:00.123Z",
                         "2024-02-29T00:00:00+02:00", "2026-01-01t23:59:60-05:30"})
    EXPECT_TRUE(is_rfc3339(ok)) << ok;
  // 2025 has no 29 February, hours end at 23, the zone is required with a two-digit hour, a
  // fraction needs digits, and nothing may follow the zone.
  for (const char* bad : {"2026-12-31", "yesterday", "2026-13-01T00:00:00Z", "2025-02-29T00:00:00Z",
                          "2026-12-31T24:00:00Z", "2026-12-31T10:00:00", "2026-12-31T10:00:00+2:00",
                          "2026-12-31T10:00:00.Z", "2026-12-31T10:00:00Zjunk"})
    EXPECT_FALSE(is_rfc3339(bad)) << bad;
}

TEST(Manifest, ReadsItsFieldsAndPlatforms) {
  settings s;
  s.platform = "linux-x86_64";
  s.fallback_platform = "linux-x86_64-bin";
  // There is no entry for "linux-x86_64", so the fallback name supplies the address and signature;
  // the Windows entry is passed over.
  auto read = read_manifest(R"({"version":"0.1.7","notes":"Νέα","pub_date":"2026-12-31T10:00:00Z",
      "platforms":{"windows-x86_64":{"url":"https://a/w","signature":"w"},
                   "linux-x86_64-bin":{"url":"https://a/l","signature":"l"}}})",
                            s);
  ASSERT_TRUE(std::holds_alternative<Update>(read));
  auto u = std::get<Update>(read);
  EXPECT_EQ(u.version, "0.1.7");
  EXPECT_EQ(u.notes, "Νέα");
  EXPECT_EQ(u.url, "https://a/l");
  EXPECT_EQ(u.signature, "l");

  // Without "platforms" the address and signature come from the top level, and absent notes read
  // as empty text.
  auto flat = read_manifest(R"({"version":"0.1.7","url":"https://a/f","signature":"f"})", s);
  ASSERT_TRUE(std::holds_alternative<Update>(flat));
  EXPECT_EQ(std::get<Update>(flat).url, "https://a/f");
  EXPECT_EQ(std::get<Update>(flat).notes, "");

  // A sound manifest that lists only other platforms gives platform_missing, a result of its own
  // apart from check_error.
  EXPECT_TRUE(std::holds_alternative<platform_missing>(read_manifest(
      R"({"version":"0.1.7","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})", s)));
  // The date may be left out, as above, but one that is present and malformed refuses the whole
  // manifest.
  auto date =
      read_manifest(R"({"version":"0.1.7","pub_date":"31/12/2026","url":"u","signature":"s"})", s);
  ASSERT_TRUE(std::holds_alternative<check_error>(date));
  EXPECT_EQ(std::get<check_error>(date).text,
            "invalid value for `pub_date`: \"31/12/2026\" is not an RFC 3339 date");
  for (const char* bad : {"[]", "{}", "not json", R"({"version":7})", R"({"version":"0.1.7"})",
                          R"({"version":"0.1.7","platforms":[]})"})
    EXPECT_TRUE(std::holds_alternative<check_error>(read_manifest(bad, s))) << bad;
}

TEST(Download, ContentLengthIsDecimalDigitsOnly) {
  EXPECT_EQ(parse_content_length("1234"), 1234u);
  // One leading plus sign is accepted, in spite of the test's name.
  EXPECT_EQ(parse_content_length("+42"), 42u);
  EXPECT_EQ(parse_content_length("0"), 0u);
  // A value too large for 64 bits is held at the maximum instead of being refused, so it still
  // counts as a length.
  EXPECT_EQ(parse_content_length("99999999999999999999999"), UINT64_MAX);
  // The last entry is written in non-ASCII digits, which do not count as digits here.
  for (const char* bad : {"", "+", "-1", "12a", "0x10", "1 2", "١٢"})
    EXPECT_FALSE(parse_content_length(bad)) << bad;
  EXPECT_EQ(status_text(404), "404 Not Found");
  // A code without a known reason phrase gives just the number.
  EXPECT_EQ(status_text(599), "599");
}

TEST(Download, ProgressWhenThePercentOrTheMegabyteChanges) {
  std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> seen;
  // chunk() takes the bytes received so far, not the size of the latest piece.
  progress_gate known{
      [&](std::uint64_t g, std::optional<std::uint64_t> t) { seen.emplace_back(g, t); }};
  for (std::uint64_t got : {10u, 50u, 99u, 100u, 150u, 199u, 1000u}) known.chunk(got, 1000);
  // 1 %, 5 %, 9 %, 10 %, 15 %, 19 %, 100 %: each a new whole percent
  EXPECT_EQ(seen.size(), 7u);
  seen.clear();
  // A new gate, because the old one remembers what it last reported. 1, 2 and 3 of 1000 are all 0
  // %, so only the first of them is passed on.
  progress_gate same{
      [&](std::uint64_t g, std::optional<std::uint64_t> t) { seen.emplace_back(g, t); }};
  for (std::uint64_t got : {1u, 2u, 3u, 1000u}) same.chunk(got, 1000);
  ASSERT_EQ(seen.size(), 2u);  // 0 %, then 100 %
  EXPECT_EQ(seen[1].first, 1000u);
  seen.clear();
  progress_gate unknown{
      [&](std::uint64_t g, std::optional<std::uint64_t> t) { seen.emplace_back(g, t); }};
  // 1000 and 500000 are both below 1 MiB, and 1500000 is still in the second one, so two of the
  // five calls stay silent.
  for (std::uint64_t got : {1000u, 500000u, 1048576u, 1500000u, 2097152u})
    unknown.chunk(got, std::nullopt);
  ASSERT_EQ(seen.size(), 3u);  // 0 MiB, 1 MiB, 2 MiB
  EXPECT_EQ(seen[2].first, 2097152u);
  EXPECT_FALSE(seen[2].second);
}

TEST(Keys, PublicKeyFromItsFileOrLine) {
  const char* line = "RWTPoUcpwFGUTtCaIPlsldBlY+RS/IC0fCJ6ijBzj9Dw3XSkukHzA8UH";
  std::string file =
      std::string{"untrusted comment: minisign public key 4E9451C02947A1CF\n"} + line + "\n";
  auto a = parse_public_key(line);
  auto b = parse_public_key(file);
  ASSERT_TRUE(a && b);
  // The comment line above the key makes no difference to the result.
  EXPECT_EQ(a->key, b->key);
  EXPECT_EQ(a->key_id[0], 0xCF);  // the id is stored little-endian
  EXPECT_FALSE(parse_public_key("not a key"));
  EXPECT_FALSE(parse_public_key(""));
}
