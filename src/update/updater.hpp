// The updater: the manifest read and compared with the program's version, the download with its
// progress and bound, and the minisign check, all before anything is installed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/state.hpp"

namespace zelvo::update {

struct settings {
  std::string endpoint{};  // the manifest's HTTPS address
  std::string pubkey{};    // minisign public key (base64 of the key file); empty: none
  std::string version{};   // the running program's version
  bool require_signed_version{true};
  std::string platform{};           // "linux-x86_64"
  std::string fallback_platform{};  // "linux-x86_64-bin"
  std::string ca_file{};            // empty: the system's certificate store
  std::uint64_t max_manifest{1u << 20};
  std::uint64_t max_download{200ull << 20};
  long manifest_timeout_s{30};
  long download_timeout_s{1200};
};

// The program's own settings: the generated configuration, and with ZELVO_TEST_EVENTS=1 the test
// seam ZELVO_TEST_UPDATE_ENDPOINT, ZELVO_TEST_UPDATE_CA and ZELVO_TEST_UPDATE_PUBKEY.
settings program_settings();

// A manifest that offers nothing for this platform: no update, not an error.
struct platform_missing {
  std::string text;
};
struct check_error {
  std::string text;
};
using manifest_read = std::variant<Update, platform_missing, check_error>;

// Reads a manifest's text: version, notes, pub_date, and the download of this platform (its
// primary key, then the fallback, or the top-level url and signature without "platforms").
manifest_read read_manifest(std::string_view text, const settings& s);

// Whether `offered` is newer than `current`; an error text when either is not a version.
std::variant<bool, check_error> is_newer(std::string_view offered, std::string_view current);

// Fetches and reads the manifest. Nothing: no update (the version is not newer, or the manifest
// has nothing for this platform); an error text; or the update.
std::variant<std::monostate, Update, check_error> check(const settings& s);

// Progress during a download, as the page wants it: with a known total, whenever the whole
// percent changes; without one, whenever the whole MiB count changes.
class progress_gate {
 public:
  explicit progress_gate(std::function<void(std::uint64_t, std::optional<std::uint64_t>)> report)
      : m_report{std::move(report)} {}
  void chunk(std::uint64_t got, std::optional<std::uint64_t> total);

 private:
  std::function<void(std::uint64_t, std::optional<std::uint64_t>)> m_report;
  std::optional<std::uint64_t> m_last{};
};

// Downloads the update and checks its signature. The verified bytes, or an error text; nothing
// is written anywhere.
std::variant<std::string, check_error> download_verified(
    const settings& s, const Update& u,
    std::function<void(std::uint64_t, std::optional<std::uint64_t>)> progress);

// The installer's step on Linux: downloads and verifies the update, then puts it in place of
// `target` (the running program's file). An error text when anything failed: the file is then
// untouched.
std::optional<std::string> install(
    const settings& s, const Update& u,
    std::function<void(std::uint64_t, std::optional<std::uint64_t>)> progress,
    const std::string& target);

// Whether `text` is an RFC 3339 date-time ("2026-12-31T10:00:00Z", "...+02:00", fractions).
bool is_rfc3339(std::string_view text);

}  // namespace zelvo::update
