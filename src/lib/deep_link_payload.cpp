#include "lib/deep_link_payload.h"

#include <nlohmann/json.hpp>

#include "url/url.h"

namespace kelvorin {

std::optional<std::vector<std::string>> read_link_texts(std::string_view payload) {
  // No exceptions, no callback, no comments: a payload that is not exactly one JSON
  // text comes back discarded.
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

std::optional<std::vector<url::Url>> read_absolute_urls(std::string_view payload) {
  const auto texts = read_link_texts(payload);
  if (!texts) return std::nullopt;
  std::vector<url::Url> urls;
  urls.reserve(texts->size());
  for (const std::string& text : *texts) {
    auto parsed = url::Url::parse(text);
    if (!parsed) return std::nullopt;
    urls.push_back(std::move(*parsed));
  }
  return urls;
}

}  // namespace kelvorin
