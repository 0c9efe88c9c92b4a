// The outcome of one command: a JSON value for the page, or an error text.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace zelvo::commands {

class result {
 public:
  static result value(nlohmann::json v) { return result{true, std::move(v), {}}; }
  static result error(std::string text) { return result{false, nullptr, std::move(text)}; }

  bool ok() const noexcept { return m_ok; }
  const nlohmann::json& value() const noexcept { return m_value; }
  const std::string& error() const noexcept { return m_error; }

  // The reply body: compact JSON, object keys in order (nlohmann keeps them sorted).
  // An error travels as a JSON string holding its text.
  // Invalid UTF-8 (a name echoed from the page) is replaced, never thrown.
  std::string body() const {
    const auto& j = m_ok ? m_value : nlohmann::json(m_error);
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

 private:
  result(bool ok, nlohmann::json v, std::string e)
      : m_ok{ok}, m_value(std::move(v)), m_error{std::move(e)} {}

  bool m_ok{false};
  nlohmann::json m_value{};
  std::string m_error{};
};

}  // namespace zelvo::commands
