#pragma once

// Accumulates the generated C++ source: helper constants in an anonymous namespace, then
// the public definitions, all inside kelvorin::definition::data. Equal text lists are
// written once and shared, so the output stays small and deterministic.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::definition::generator {

class CppWriter {
 public:
  // A C++ string literal that holds exactly `text`'s bytes.
  static std::string literal(std::string_view text);
  // A brace initialiser: "{a, b, c}".
  static std::string braced(std::initializer_list<std::string_view> items);

  // Expression for a std::span<const unsigned char> over `bytes` ("{}" when empty).
  std::string byte_array(std::string_view name, std::span<const std::uint8_t> bytes);
  // Expression for a std::span<const std::uint32_t> ("{}" when empty).
  std::string u32_array(std::string_view name, std::span<const std::uint32_t> values);
  // Expression for a Texts span over `texts`, shared between equal lists.
  std::string text_list(const std::vector<std::string>& texts);
  // Name of a function that builds `value`, nested values first (inside out).
  std::string json_factory(const nlohmann::json& value);
  // Expression for a span over a helper array of `element_type` holding `initialisers`.
  std::string array(std::string_view name, std::string_view element_type,
                    const std::vector<std::string>& initialisers);

  // Adds a helper definition (anonymous namespace) or a public definition.
  void helper(std::string text);
  void define(std::string text);

  std::string source() const;

 private:
  std::string json_into(std::string& body, int& next_var, const nlohmann::json& value);

  std::string m_helpers;
  std::string m_definitions;
  std::map<std::vector<std::string>, std::string> m_text_lists;
  int m_json_factories = 0;
};

}  // namespace kelvorin::definition::generator
