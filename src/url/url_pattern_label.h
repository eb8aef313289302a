#pragma once

// A pattern over window or web-view labels: literal text in which "*" stands for any run of
// characters. "main" matches only "main"; "*" matches every label. Matching is byte for
// byte, without case folding.

#include <expected>
#include <string>
#include <string_view>

#include "url/url_pattern_error.h"
#include "url/url_pattern_wildcard.h"

namespace kelvorin::url {

class LabelPattern {
 public:
  // Fails with Unsupported for the other wildcard characters of glob patterns ("?", "[",
  // "]", "{", "}", "\"), which labels never hold, so that a glob meant for another matcher
  // is not silently read as literal text.
  static std::expected<LabelPattern, PatternError> parse(std::string_view text);

  bool matches(std::string_view label) const { return m_matcher.matches(label); }

  // The text the pattern was parsed from, unchanged.
  std::string_view text() const { return m_text; }

 private:
  LabelPattern() = default;

  std::string m_text;
  pattern_detail::WildcardText m_matcher;
};

}  // namespace kelvorin::url
