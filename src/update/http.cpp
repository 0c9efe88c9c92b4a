/*
 * Performs one bounded HTTPS GET on the calling thread. get() sets up a curl handle and passes
 * both callbacks a transfer that points to the request and the reply. The header callback records
 * status and length for the current response; the body callback relies on them to accept or stop
 * the transfer and notes why it stopped. After the transfer, get() turns that note and curl's
 * result into the final reply.
 */
#include "update/http.hpp"

#include <curl/curl.h>

#include <limits>
#include <memory>
#include <mutex>
#include <string_view>

namespace zelvo::update {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The second argument must already be lower case; only the characters of s are folded, and only
// ASCII letters.
bool iequal_prefix(std::string_view s, std::string_view lower) {
  if (s.size() < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Why on_body ended the transfer. curl reports just a write error in either case, so get() needs
// this to tell them apart.
enum class stop { none, status, too_large };

struct transfer {
  const http_get* request;
  http_reply* reply;
  bool started{false};
  stop stopped{stop::none};
};

// curl calls this once per header line, status lines included. Returning the full byte count tells
// it to go on.
std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<transfer*>(user);
  std::string_view line{data, size * n};
  if (line.substr(0, 5) == "HTTP/") {  // a new response (after a redirect or a 100)
    // The length of an earlier response, such as a redirect, must not be applied to the body of
    // this one.
    t->reply->content_length.reset();
    auto sp = line.find(' ');
    long code = 0;
    // Reads at most three digits after the first space: in "HTTP/1.1 404 Not Found" the space is
    // at 8, so positions 9 to 11 give 404. Without a space or digits the code stays 0.
    if (sp != std::string_view::npos)
      for (std::size_t i = sp + 1;
           i < line.size() && line[i] >= '0' && line[i] <= '9' && i < sp + 4; ++i)
        code = code * 10 + (line[i] - '0');
    t->reply->status = code;
  } else if (iequal_prefix(line, "content-length:")) {
    t->reply->content_length = parse_content_length(trim(line.substr(15)));
  }
  return size * n;
}

// Headers come before the body, so status and content_length are already those of this response
// when the first chunk arrives. Returning CURL_WRITEFUNC_ERROR makes curl abort the transfer.
std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<transfer*>(user);
  const auto* rq = t->request;
  auto* rp = t->reply;
  std::size_t len = size * n;
  if (!t->started) {
    t->started = true;
    if (rp->status < 200 || rp->status > 299) {
      t->stopped = stop::status;
      return CURL_WRITEFUNC_ERROR;
    }
    if (rp->content_length && *rp->content_length > rq->max_bytes) {
      t->stopped = stop::too_large;
      return CURL_WRITEFUNC_ERROR;
    }
    // The announced length is within max_bytes here, so the header cannot cause a larger
    // reservation than the caller allowed.
    if (rp->content_length) rp->body.reserve(static_cast<std::size_t>(*rp->content_length));
  }
  // Counts received bytes too, because the length may be absent. A body of exactly max_bytes is
  // accepted.
  if (rp->body.size() + len > rq->max_bytes) {
    t->stopped = stop::too_large;
    return CURL_WRITEFUNC_ERROR;
  }
  rp->body.append(data, len);
  if (rq->on_chunk) rq->on_chunk(rp->body.size(), rp->content_length);
  return len;
}

// curl's global setup must run once before the first handle is made; call_once holds even when
// several threads call get() together.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
  if (!value.empty() && value[0] == '+') value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  std::uint64_t v = 0;
  constexpr auto top = std::numeric_limits<std::uint64_t>::max();
  for (char c : value) {
    // A single other character voids the whole value, even after the number has reached its
    // ceiling. "+5" gives 5, while "+" and "++5" give nothing.
    if (c < '0' || c > '9') return std::nullopt;
    unsigned d = static_cast<unsigned>(c - '0');
    // Tests before multiplying, so v cannot wrap around. For 18446744073709551616 the last step
    // has v = 1844674407370955161 and d = 6; (top - 6) / 10 is one less than v, so the result is
    // top. Once there, further digits keep it at top.
    v = v > (top - d) / 10 ? top : v * 10 + d;
  }
  return v;
}

std::string status_text(long status) {
  static const std::pair<long, const char*> reasons[] = {{200, "OK"},
                                                         {204, "No Content"},
                                                         {206, "Partial Content"},
                                                         {300, "Multiple Choices"},
                                                         {301, "Moved Permanently"},
                                                         {302, "Found"},
                                                         {303, "See Other"},
                                                         {304, "Not Modified"},
                                                         {307, "Temporary Redirect"},
                                                         {308, "Permanent Redirect"},
                                                         {400, "Bad Request"},
                                                         {401, "Unauthorized"},
                                                         {403, "Forbidden"},
                                                         {404, "Not Found"},
                                                         {405, "Method Not Allowed"},
                                                         {406, "Not Acceptable"},
                                                         {408, "Request Timeout"},
                                                         {410, "Gone"},
                                                         {429, "Too Many Requests"},
                                                         {500, "Internal Server Error"},
                                                         {501, "Not Implemented"},
                                                         {502, "Bad Gateway"},
                                                         {503, "Service Unavailable"},
                                                         {504, "Gateway Timeout"}};
  for (auto& [code, text] : reasons)
    if (code == status) return std::to_string(status) + " " + text;
  return std::to_string(status);
}

// Failures are reported in the reply. An HTTP status outside 2xx leaves error empty, so callers
// have to look at status as well as error.
http_reply get(const http_get& request) {
  http_reply reply;
  if (request.url.substr(0, 8) != "https://") {
    reply.error = "the address is not HTTPS: " + request.url;
    return reply;
  }
  global_init();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl{curl_easy_init(), curl_easy_cleanup};
  if (!curl) {
    reply.error = "the HTTP client could not start";
    return reply;
  }
  // The callbacks get a pointer to this local and through it to reply and request, all of which
  // live until curl_easy_perform has returned.
  transfer t{&request, &reply};
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  if (!request.accept.empty())
    headers = curl_slist_append(headers, ("Accept: " + request.accept).c_str());
  // curl does not copy the header list, so it has to stay alive for the whole transfer.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list{headers,
                                                                          curl_slist_free_all};

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  // The check at the top sees only the first address; this option holds redirects to HTTPS as
  // well.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 requires the certificate to match the host name; VERIFYPEER alone checks only the chain.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.ca_file.c_str());
  // Keeps curl from using signals for its timeouts, which matters in a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, request.timeout_s);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);  // nothing at all for 30 s: give up
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
  if (!request.user_agent.empty())
    curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  if (header_list) curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);

  CURLcode code = curl_easy_perform(c);
  long final_status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &final_status);
  // curl gives 0 when no response came; the status read by on_header is then kept.
  if (final_status) reply.status = final_status;
  reply.status_text = status_text(reply.status);

  // The reasons set by on_body come first: those transfers also end with a curl error, which would
  // otherwise be reported as a transport failure.
  if (t.stopped == stop::too_large) {
    reply.body.clear();
    reply.too_large = true;
    reply.error = "larger than the limit of " + std::to_string(request.max_bytes) + " bytes";
  } else if (t.stopped == stop::status ||
             (code == CURLE_OK && (reply.status < 200 || reply.status > 299))) {
    reply.body.clear();  // an answer, not a transport failure: the caller words it
  } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    reply.error = "a redirect to an address that is not HTTPS was refused";
  } else if (code != CURLE_OK) {
    reply.error = errbuf[0] ? std::string{errbuf} : std::string{curl_easy_strerror(code)};
    // Part of a body may have arrived before the failure; it is not handed out.
    reply.body.clear();
  }
  return reply;
}

}  // namespace zelvo::update
