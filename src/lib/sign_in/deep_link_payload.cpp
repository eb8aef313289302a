#include "lib/sign_in/deep_link_payload.h"

#include <nlohmann/json.hpp>

#include "url/url.h"

namespace kelvorin {

std::optional<std::vector<std::string>> read_link_texts(std::string_view payload) {
  // No exceptions, no callback, no comments: a payload that is not exactly one JSON
  // text comes back discarded.
  // The JSON library skips a byte-order mark and stops at a NUL byte as if the text ended
  // there; neither may stand in a JSON text.
  if (payload.starts_with("\xEF\xBB\xBF") || payload.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  const auto value = nlohmann::json::parse(payload, nullptr, false);
  if (value.is_discarded() || !value.is_array()) return std::nullopt;
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (const auto& element : value) {
    if (!element.is_string()) return std::nullopt;
    texts.push_back(element.get<std::string>());
  }
  return texts;
}

}  // namespace kelvorin
