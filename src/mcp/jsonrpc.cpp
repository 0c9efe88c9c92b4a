/*
 * Walks a JSON text once, character by character, and records byte offsets rather than parsed
 * values, so an id can be copied or replaced without any change to its spelling. The scanner moves
 * a single cursor forward and never backs up; the shape reader drives it over the top-level
 * members and lets it skip nested values whole. Inspection and id replacement both go through that
 * reader, while the request check works only on the shape it produced.
 */
#include "jsonrpc.hpp"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvo::mcp {

namespace {

// A JSON reader that checks the grammar and notes the spans of the top-level members.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : m_s{s} {}

  std::size_t pos() const { return m_i; }
  bool at_end() {
    ws();
    return m_i == m_s.size();
  }
  // Gives '\0' at the end of the text. A real NUL byte looks the same here, so the end is decided
  // by at_end(), which compares positions.
  char peek() {
    ws();
    return m_i < m_s.size() ? m_s[m_i] : '\0';
  }
  bool eat(char c) {
    if (peek() != c) return false;
    ++m_i;
    return true;
  }

  // A string; its decoded text goes to `out` when given (a key compared with "id").
  bool string(std::string* out) {
    if (peek() != '"') return false;
    ++m_i;
    while (m_i < m_s.size()) {
      auto c = static_cast<unsigned char>(m_s[m_i++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') {
        if (out) *out += static_cast<char>(c);
        continue;
      }
      if (m_i >= m_s.size()) return false;
      char e = m_s[m_i++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          if (out) *out += e;
          break;
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          // The decoded text need not be right, only unequal to the names it is compared with, and
          // none of those contains '?'.
          if (out) *out += '?';
          break;
        case 'u': {
          unsigned cp = 0;
          for (int k = 0; k < 4; ++k) {
            if (m_i >= m_s.size() || !std::isxdigit(static_cast<unsigned char>(m_s[m_i])))
              return false;
            char h = m_s[m_i++];
            cp = cp * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h))
                                                     ? h - '0'
                                                     : (h | 0x20) - 'a' + 10);
          }
          // Keys are only compared with ASCII names: anything else just has to differ.
          if (out) *out += cp < 0x80 ? static_cast<char>(cp) : '\x80';
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  // Any value, nested containers included, without recursion.
  bool value() {
    // The closing brackets still owed, innermost last: inside [{"a": it holds ] and then }. Depth
    // costs heap bytes, not stack frames.
    std::vector<char> open;
    for (;;) {
      char c = peek();
      if (c == '{' || c == '[') {
        ++m_i;
        char close = c == '{' ? '}' : ']';
        if (!eat(close)) {  // an empty container is a whole value
          open.push_back(close);
          // An object's key and colon are consumed here and after each comma, so the outer loop
          // always starts at a value. That also rejects [1,] since ] starts no value.
          if (close == '}' && !(string(nullptr) && eat(':'))) return false;
          continue;
        }
      } else if (c == '"') {
        if (!string(nullptr)) return false;
      } else if (c == '-' || (c >= '0' && c <= '9')) {
        if (!number()) return false;
      } else if (!literal("true") && !literal("false") && !literal("null")) {
        return false;
      }
      // After a value: close what ends here, or go on with the next member or element.
      for (;;) {
        // Must come before any eat(), which would skip whitespace: the cursor then stands right
        // behind the value, and the caller uses it as the span's end.
        if (open.empty()) return true;
        if (eat(open.back())) {
          open.pop_back();
          continue;
        }
        if (!eat(',')) return false;
        if (open.back() == '}' && !(string(nullptr) && eat(':'))) return false;
        break;
      }
    }
  }

 private:
  void ws() {
    while (m_i < m_s.size() &&
           (m_s[m_i] == ' ' || m_s[m_i] == '\t' || m_s[m_i] == '\n' || m_s[m_i] == '\r'))
      ++m_i;
  }
  bool digits() {
    std::size_t start = m_i;
    while (m_i < m_s.size() && m_s[m_i] >= '0' && m_s[m_i] <= '9') ++m_i;
    return m_i > start;
  }
  bool number() {
    if (m_i < m_s.size() && m_s[m_i] == '-') ++m_i;
    // A leading zero stands alone: for 01 the number ends after 0, and the leftover 1 fails at the
    // caller's next check.
    if (m_i < m_s.size() && m_s[m_i] == '0')
      ++m_i;
    else if (!digits())
      return false;
    if (m_i < m_s.size() && m_s[m_i] == '.') {
      ++m_i;
      if (!digits()) return false;
    }
    if (m_i < m_s.size() && (m_s[m_i] == 'e' || m_s[m_i] == 'E')) {
      ++m_i;
      if (m_i < m_s.size() && (m_s[m_i] == '+' || m_s[m_i] == '-')) ++m_i;
      if (!digits()) return false;
    }
    return true;
  }
  bool literal(std::string_view word) {
    if (m_s.substr(m_i, word.size()) != word) return false;
    m_i += word.size();
    return true;
  }

  std::string_view m_s;
  std::size_t m_i{0};
};

// Byte offsets into the scanned text, with `end` one past the last byte.
struct Span {
  std::size_t begin{0}, end{0};
};

// Reads the message; `id_span` receives where the last top-level "id" value stands.
MessageShape read_shape(std::string_view text, std::optional<Span>* id_span) {
  MessageShape m;
  Scanner s{text};
  if (s.peek() != '{') {
    m.json = s.value() && s.at_end();
    return m;
  }
  s.eat('{');
  std::optional<Span> id;
  if (!s.eat('}')) {
    for (;;) {
      std::string key;
      // An early return leaves json and object false, though id_kind or has_method may already be
      // set. Those fields count only when object is true.
      if (!s.string(&key) || !s.eat(':')) return m;
      // peek() has to run before pos(): it skips the whitespace after the colon, so the span
      // starts on the value itself.
      char first = s.peek();
      std::size_t begin = s.pos();
      if (!s.value()) return m;
      if (key == "id") {
        id = Span{begin, s.pos()};
        // The first character is enough to tell the kind, because value() has already accepted the
        // whole value: one starting with 'n' can only be null.
        m.id_kind = first == 'n'   ? MessageShape::Id::null
                    : first == '"' ? MessageShape::Id::string
                    : first == '-' || std::isdigit(static_cast<unsigned char>(first))
                        ? MessageShape::Id::number
                        : MessageShape::Id::other;
      } else if (key == "method") {
        m.has_method = true;
        m.method_is_string = first == '"';
      } else if (key == "result" || key == "error") {
        m.has_result_or_error = true;
      }
      if (s.eat('}')) break;
      if (!s.eat(',')) return m;
    }
  }
  if (!s.at_end()) return m;
  m.json = m.object = true;
  if (id) m.id = std::string{text.substr(id->begin, id->end - id->begin)};
  if (id_span) *id_span = id;
  return m;
}

std::string error_reply(std::string_view id, int code, const std::string& message) {
  // `id` goes in unescaped and must already be JSON text, quotes included for a string; `message`
  // is plain text that dump() quotes and escapes.
  return R"({"jsonrpc":"2.0","id":)" + std::string{id} + R"(,"error":{"code":)" +
         std::to_string(code) + R"(,"message":)" + nlohmann::json(message).dump() + "}}";
}

}  // namespace

MessageShape inspect_message(std::string_view text) { return read_shape(text, nullptr); }

std::string with_id(std::string_view reply, std::string_view id) {
  std::optional<Span> span;
  MessageShape m = read_shape(reply, &span);
  if (!span) return std::string{reply};
  // With {"id":null,"result":1} the span is 6 to 10, so the id 1e400 gives
  // {"id":1e400,"result":1}.
  std::string out{reply.substr(0, span->begin)};
  out += id;
  out += reply.substr(span->end);
  return out;
}

std::optional<std::string> invalid_request(const MessageShape& m) {
  // A message without an id gets no error from here, even when its method is missing too.
  if (!m.object || m.id_kind == MessageShape::Id::none) return std::nullopt;
  if (m.id_kind == MessageShape::Id::other)
    return error_reply("null", -32600,
                       "Invalid Request: the id must be a string, a number or null");
  if (!m.has_method) {
    if (m.has_result_or_error) return std::nullopt;
    return error_reply(m.id, -32600, "Invalid Request: the member \"method\" is missing");
  }
  if (!m.method_is_string)
    return error_reply(m.id, -32600, "Invalid Request: the member \"method\" must be a string");
  return std::nullopt;
}

}  // namespace zelvo::mcp
