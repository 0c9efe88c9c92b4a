// A value or an error text: what commands and shell operations return.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace zelvo::shell {

// A type of its own, so that a failure stays distinct from a value even when T is std::string.
struct error {
  std::string text;
};

template <class T>
class result {
 public:
  result(T value) : m_v{std::in_place_index<0>, std::move(value)} {}
  // Chosen by index because for a std::string result both alternatives have the same type.
  result(error e) : m_v{std::in_place_index<1>, std::move(e.text)} {}

  bool ok() const { return m_v.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Check ok() first: on a failed result this throws std::bad_variant_access, as error_text() does
  // on a successful one.
  T& value() { return std::get<0>(m_v); }
  const T& value() const { return std::get<0>(m_v); }
  const std::string& error_text() const { return std::get<1>(m_v); }

 private:
  std::variant<T, std::string> m_v;
};

template <>
class result<void> {
 public:
  result() = default;
  result(error e) : m_error{std::move(e.text)}, m_failed{true} {}

  bool ok() const { return !m_failed; }
  explicit operator bool() const { return ok(); }
  // Empty on success; unlike the general template, this never throws.
  const std::string& error_text() const { return m_error; }

 private:
  std::string m_error{};
  bool m_failed{false};
};

}  // namespace zelvo::shell
