/*
 * Loads the shared web-platform-tests JSON vectors from KELVORIN_TESTDATA_DIR/wpt and formats
 * bytes for failure messages. Problems with a file are reported through ADD_FAILURE, which lets
 * the calling test go on with empty text or null JSON instead of a thrown error. The
 * surrogate-replacing loader rewrites escapes in the raw text before the JSON parser sees them.
 */
#include "conformance_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kelvorin::url::testing {
namespace {

std::string read_wpt_file(std::string_view file_name) {
  const std::string path = std::string(KELVORIN_TESTDATA_DIR) + "/wpt/" + std::string(file_name);
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "cannot open " << path << " (set KELVORIN_TESTDATA_DIR)";
    return {};
  }
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

nlohmann::json parse_json(const std::string& text, std::string_view file_name) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    ADD_FAILURE() << file_name << " is not JSON: " << error.what();
    return nullptr;
  }
}

// The value of the escape "\uXXXX" at text[i], or -1 when there is none.
long escaped_code_unit(const std::string& text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  try {
    std::size_t used = 0;
    const long value = std::stol(text.substr(i + 2, 4), &used, 16);
    return used == 4 ? value : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

bool is_high_surrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

nlohmann::json load_wpt_json(std::string_view file_name) {
  return parse_json(read_wpt_file(file_name), file_name);
}

nlohmann::json load_wpt_json_replacing_lone_surrogates(std::string_view file_name) {
  const std::string text = read_wpt_file(file_name);
  std::string fixed;
  for (std::size_t i = 0; i < text.size();) {
    // An escaped backslash is not the start of an escape.
    if (text.compare(i, 2, "\\\\") == 0) {
      fixed.append(text, i, 2);
      i += 2;
      continue;
    }
    const long unit = escaped_code_unit(text, i);
    if (is_high_surrogate(unit) && is_low_surrogate(escaped_code_unit(text, i + 6))) {
      fixed.append(text, i, 12);
      i += 12;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      fixed.append("\\uFFFD");
      i += 6;
    } else {
      fixed.push_back(text[i]);
      ++i;
    }
  }
  return parse_json(fixed, file_name);
}

std::string printable(std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string result = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Quote and backslash are escaped as well, so the literal stays unambiguous; byte 0xE9 prints
    // as \xE9.
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
      result.append("\\x").push_back(HEX[byte >> 4]);
      result.push_back(HEX[byte & 0xF]);
    } else {
      result.push_back(c);
    }
  }
  result.push_back('"');
  return result;
}

}  // namespace kelvorin::url::testing
