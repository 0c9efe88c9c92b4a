/*
 * Finds out whether a newer version is on offer, and fetches, verifies and installs it. check()
 * fetches the manifest, reads it into an Update and compares its version with the running one;
 * install() takes such an Update, has download_verified() fetch the bytes and test their
 * signature, and hands them on to replace the target file. The steps share no state beyond the
 * settings and the Update passed in. Failures travel as check_error texts through the variants.
 */
#include "update/updater.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "platform/posix/install.hpp"
#include "update/http.hpp"
#include "update/minisign.hpp"
#include "update/semver.hpp"
#include "zelvo/config.hpp"

namespace zelvo::update {

namespace {

#if defined(__x86_64__)
constexpr std::string_view arch = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view arch = "aarch64";
#elif defined(__i386__)
constexpr std::string_view arch = "i686";
#else
constexpr std::string_view arch = "unknown";
#endif

std::string user_agent() {
  return std::string{config::binary} + "/" + std::string{config::version};
}

// Reads exactly n digits at `at`. On false, `out` may be untouched or hold a partial number, so
// use it only after true.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// An absent or null field gives nothing and leaves `bad` alone; a value of another type also gives
// nothing but sets `bad`. `bad` is not cleared here, so one flag can collect the result of several
// calls.
std::optional<std::string> string_field(const nlohmann::json& j, const char* key, bool& bad) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    bad = true;
    return std::nullopt;
  }
  return it->get<std::string>();
}

}  // namespace

settings program_settings() {
  settings s;
  s.endpoint = std::string{config::update_endpoint};
  s.pubkey = std::string{config::update_pubkey};
  s.version = std::string{config::version};
  s.require_signed_version = config::update_require_signed_version;
  s.platform = "linux-" + std::string{arch};
  s.fallback_platform = s.platform + "-bin";
  const char* events = std::getenv("ZELVO_TEST_EVENTS");
  // The overrides count only when the variable is exactly "1"; each one that is unset leaves the
  // built-in value standing.
  if (events && std::string_view{events} == "1") {
    if (const char* v = std::getenv("ZELVO_TEST_UPDATE_ENDPOINT")) s.endpoint = v;
    if (const char* v = std::getenv("ZELVO_TEST_UPDATE_CA")) s.ca_file = v;
    if (const char* v = std::getenv("ZELVO_TEST_UPDATE_PUBKEY")) s.pubkey = v;
  }
  return s;
}

bool is_rfc3339(std::string_view t) {
  int y, mo, d, h, mi, sec;
  // Nineteen characters of date and time plus at least one of zone make 20. Testing the size first
  // keeps the fixed indexes below inside the text.
  if (t.size() < 20 || !digits(t, 0, 4, y) || t[4] != '-' || !digits(t, 5, 2, mo) || t[7] != '-' ||
      !digits(t, 8, 2, d) || (t[10] != 'T' && t[10] != 't' && t[10] != ' ') ||
      !digits(t, 11, 2, h) || t[13] != ':' || !digits(t, 14, 2, mi) || t[16] != ':' ||
      !digits(t, 17, 2, sec))
    return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The month is tested before it indexes `days`. The leap test adds one day in February:
  // 2000-02-29 passes, 1900-02-29 does not. Second 60 is let through for leap seconds.
  if (mo < 1 || mo > 12 || d < 1 || d > days[mo - 1] + (mo == 2 && leap) || h > 23 || mi > 59 ||
      sec > 60)
    return false;
  std::size_t i = 19;
  if (i < t.size() && t[i] == '.') {
    std::size_t start = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == start) return false;
  }
  if (i < t.size() && (t[i] == 'Z' || t[i] == 'z')) return i + 1 == t.size();
  int oh, om;
  // A numeric offset is exactly six characters, as in "+02:00". The length is compared first, so
  // the indexes after it stay in range and trailing text is refused.
  return i + 6 == t.size() && (t[i] == '+' || t[i] == '-') && digits(t, i + 1, 2, oh) &&
         t[i + 3] == ':' && digits(t, i + 4, 2, om) && oh <= 23 && om <= 59;
}

manifest_read read_manifest(std::string_view text, const settings& s) {
  // With exceptions turned off, broken JSON comes back as a discarded value, which the next line
  // turns into an error text.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object())
    return check_error{"the update manifest is not a JSON object"};
  bool bad = false;
  Update u;
  auto version = string_field(j, "version", bad);
  if (!version || bad) return check_error{"the update manifest has no `version` text"};
  u.version = *version;
  u.notes = string_field(j, "notes", bad).value_or("");
  if (bad) return check_error{"invalid value for `notes`: not a text"};
  auto date = string_field(j, "pub_date", bad);
  if (bad) return check_error{"invalid value for `pub_date`: not a text"};
  if (date && !is_rfc3339(*date))
    return check_error{"invalid value for `pub_date`: \"" + *date + "\" is not an RFC 3339 date"};
  u.date = date.value_or("");

  // Points at the object that holds the url and signature: the manifest itself, unless a non-null
  // `platforms` moves it to one platform's entry.
  const nlohmann::json* entry = &j;
  if (auto p = j.find("platforms"); p != j.end() && !p->is_null()) {
    if (!p->is_object()) return check_error{"invalid value for `platforms`: not an object"};
    auto found = p->find(s.platform);
    // The fallback is tried only when the primary key is absent. A primary entry that is present
    // but not an object is an error, even if the fallback exists.
    if (found == p->end()) found = p->find(s.fallback_platform);
    if (found == p->end())
      return platform_missing{"none of the platforms " + s.platform + ", " + s.fallback_platform +
                              " is in `platforms`"};
    if (!found->is_object()) return check_error{"invalid value for the platform " + found.key()};
    entry = &*found;
  }
  auto url = string_field(*entry, "url", bad);
  auto signature = string_field(*entry, "signature", bad);
  if (bad || !url || !signature)
    return check_error{"the update manifest has no `url` and `signature`"};
  u.url = *url;
  u.signature = *signature;
  return u;
}

std::variant<bool, check_error> is_newer(std::string_view offered, std::string_view current) {
  auto a = semver::parse(offered);
  if (!a) return check_error{"invalid value for `version`: \"" + std::string{offered} + "\""};
  auto b = semver::parse(current);
  if (!b) return check_error{"the program's own version is not a version: " + std::string{current}};
  // Strictly greater, so the same version is not newer, nor is one that differs only in its build.
  return compare(*a, *b) > 0;
}

std::variant<std::monostate, Update, check_error> check(const settings& s) {
  http_get rq;
  rq.url = s.endpoint;
  rq.accept = "application/json";
  rq.ca_file = s.ca_file;
  rq.user_agent = user_agent();
  rq.max_bytes = s.max_manifest;
  rq.timeout_s = s.manifest_timeout_s;
  auto reply = get(rq);
  // Tested before the general error because the text of `reply.error` is then used to finish this
  // sentence.
  if (reply.too_large) return check_error{"the update manifest is " + reply.error};
  if (!reply.error.empty())
    return check_error{"the update manifest could not be fetched: " + reply.error};
  if (reply.status < 200 || reply.status > 299)
    return check_error{"the update manifest could not be fetched: status " + reply.status_text};
  auto read = read_manifest(reply.body, s);
  if (auto* e = std::get_if<check_error>(&read)) return *e;
  if (std::holds_alternative<platform_missing>(read)) return std::monostate{};
  auto& u = std::get<Update>(read);
  auto newer = is_newer(u.version, s.version);
  if (auto* e = std::get_if<check_error>(&newer)) return *e;
  if (!std::get<bool>(newer)) return std::monostate{};
  if (u.url.substr(0, 8) != "https://")
    return check_error{"the update's download address is not HTTPS"};
  return u;
}

void progress_gate::chunk(std::uint64_t got, std::optional<std::uint64_t> total) {
  // A total of zero is treated as unknown, which avoids dividing by it. With a total, 512 of 2048
  // bytes gives mark 25; without one, 1572864 bytes gives mark 1.
  std::uint64_t mark = total && *total ? got * 100 / *total : got / 1048576;
  // `m_last` starts empty, so the first chunk is reported even when its mark is 0.
  if (m_last && *m_last == mark) return;
  m_last = mark;
  if (m_report) m_report(got, total);
}

std::variant<std::string, check_error> download_verified(
    const settings& s, const Update& u,
    std::function<void(std::uint64_t, std::optional<std::uint64_t>)> progress) {
  // The key is checked before the request, so a missing or malformed one costs no download.
  if (s.pubkey.empty())
    return check_error{"no update key is built into this program: updates cannot be installed"};
  auto key = parse_public_key(s.pubkey);
  if (!key)
    return check_error{"the update key built into this program is not a minisign public key"};

  progress_gate gate{std::move(progress)};
  http_get rq;
  rq.url = u.url;
  rq.accept = "application/octet-stream";
  rq.ca_file = s.ca_file;
  rq.user_agent = user_agent();
  rq.max_bytes = s.max_download;
  rq.timeout_s = s.download_timeout_s;
  // The callback holds `gate` by reference, so `gate` must outlive every use of `rq`.
  rq.on_chunk = [&gate](std::uint64_t got, std::optional<std::uint64_t> total) {
    gate.chunk(got, total);
  };
  auto reply = get(rq);
  if (reply.too_large) return check_error{"the download is " + reply.error};
  if (!reply.error.empty()) return check_error{reply.error};
  if (reply.status < 200 || reply.status > 299)
    return check_error{"Download request failed with status: " + reply.status_text};

  // An empty version turns off the test that the trusted comment names it. The conditional makes a
  // temporary string that lives until verify() returns; kept in a string_view variable, it would
  // dangle.
  auto result = verify(reply.body, u.signature, *key, s.require_signed_version ? u.version : "");
  if (!result.ok) return check_error{result.error};
  // A member of a local is not moved implicitly, so without std::move the whole download would be
  // copied.
  return std::move(reply.body);
}

std::optional<std::string> install(
    const settings& s, const Update& u,
    std::function<void(std::uint64_t, std::optional<std::uint64_t>)> progress,
    const std::string& target) {
  if (target.empty()) return "the program's own file cannot be found";
  auto bytes = download_verified(s, u, std::move(progress));
  if (auto* e = std::get_if<check_error>(&bytes)) return e->text;
  return posix::replace_executable(target, std::get<std::string>(bytes));
}

}  // namespace zelvo::update
