#include "cpp_writer.h"

#include <cstdio>
#include <sstream>

namespace kelvorin::definition::generator {
namespace {

std::string byte_escape(unsigned char byte) {
  // Octal escapes stop after three digits; hex escapes would swallow a following digit.
  char text[8];
  std::snprintf(text, sizeof text, "\\%03o", byte);
  return text;
}

std::string hex_byte(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x,", byte);
  return text;
}

}  // namespace

std::string CppWriter::literal(std::string_view text) {
  std::string out = "std::string_view(\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      out += byte_escape(byte);
    }
  }
  // Names the length so that a NUL inside the text survives.
  return out + "\", " + std::to_string(text.size()) + ")";
}

std::string CppWriter::braced(std::initializer_list<std::string_view> items) {
  std::string out = "{";
  for (const auto item : items) {
    if (out.size() > 1) out += ", ";
    out += item;
  }
  out += '}';
  return out;
}

std::string CppWriter::byte_array(std::string_view name, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return "{}";
  std::string text =
      "constexpr unsigned char " + std::string(name) + "[" + std::to_string(bytes.size()) + "] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text += i % 16 == 0 ? "\n    " : " ";
    text += hex_byte(bytes[i]);
  }
  text += "\n};\n";
  helper(std::move(text));
  return std::string(name);
}

std::string CppWriter::u32_array(std::string_view name, std::span<const std::uint32_t> values) {
  std::vector<std::string> items;
  for (const auto value : values) items.push_back(std::to_string(value) + "u");
  return array(name, "std::uint32_t", items);
}

std::string CppWriter::text_list(const std::vector<std::string>& texts) {
  if (texts.empty()) return "{}";
  if (const auto it = m_text_lists.find(texts); it != m_text_lists.end()) return it->second;
  std::vector<std::string> items;
  for (const auto& text : texts) items.push_back(literal(text));
  const std::string name =
      array("texts_" + std::to_string(m_text_lists.size()), "std::string_view", items);
  m_text_lists.emplace(texts, name);
  return name;
}

std::string CppWriter::array(std::string_view name, std::string_view element_type,
                             const std::vector<std::string>& initialisers) {
  if (initialisers.empty()) return "{}";
  std::string text = "constexpr " + std::string(element_type) + " " + std::string(name) + "[" +
                     std::to_string(initialisers.size()) + "] = {\n";
  for (const auto& item : initialisers) text += "    " + item + ",\n";
  text += "};\n";
  helper(std::move(text));
  return std::string(name);
}

std::string CppWriter::json_into(std::string& body, int& next_var, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "nlohmann::json(nullptr)";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "nlohmann::json(true)" : "nlohmann::json(false)";
    case nlohmann::json::value_t::number_integer:
      return "nlohmann::json(std::int64_t{" + std::to_string(value.get<std::int64_t>()) + "})";
    case nlohmann::json::value_t::number_unsigned:
      return "nlohmann::json(std::uint64_t{" + std::to_string(value.get<std::uint64_t>()) + "u})";
    case nlohmann::json::value_t::number_float: {
      std::ostringstream number;
      number.precision(17);
      number << value.get<double>();
      return "nlohmann::json(" + number.str() + ")";
    }
    case nlohmann::json::value_t::string:
      return "nlohmann::json(std::string(" + literal(value.get<std::string>()) + "))";
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object: {
      // Children first, so every container is filled with finished values.
      std::vector<std::pair<std::string, std::string>> members;
      for (const auto& [key, child] : value.items()) {
        members.emplace_back(key, json_into(body, next_var, child));
      }
      const std::string var = "v" + std::to_string(next_var++);
      const bool is_array = value.is_array();
      body += "  nlohmann::json " + var + " = nlohmann::json::" + (is_array ? "array" : "object") +
              "();\n";
      for (auto& [key, child] : members) {
        if (is_array) {
          body += "  " + var + ".push_back(" + child + ");\n";
        } else {
          body += "  " + var + "[std::string(" + literal(key) + ")] = " + child + ";\n";
        }
      }
      return "std::move(" + var + ")";
    }
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
      break;
  }
  return "nlohmann::json()";
}

std::string CppWriter::json_factory(const nlohmann::json& value) {
  const std::string name = "make_json_" + std::to_string(m_json_factories++);
  std::string body;
  int next_var = 0;
  std::string result = json_into(body, next_var, value);
  // A container comes back as std::move(vN); returned by name it is elided instead.
  if (result.starts_with("std::move(")) result = result.substr(10, result.size() - 11);
  helper("nlohmann::json " + name + "() {\n" + body + "  return " + result + ";\n}\n");
  return name;
}

void CppWriter::helper(std::string text) { m_helpers += std::move(text) + "\n"; }

void CppWriter::define(std::string text) { m_definitions += std::move(text) + "\n"; }

std::string CppWriter::source() const {
  return "// Generated by generate_definition from definition/ and static/ when the program\n"
         "// is built. Do not edit: change the inputs instead.\n\n"
         "#include <cstdint>\n#include <map>\n#include <optional>\n#include <string>\n"
         "#include <string_view>\n\n#include \"definition/definition_data.h\"\n\n"
         "namespace kelvorin::definition::data {\nnamespace {\n\n" +
         m_helpers + "}  // namespace\n\n" + m_definitions +
         "}  // namespace kelvorin::definition::data\n";
}

}  // namespace kelvorin::definition::generator
