/*
 * Refuses glob characters, then splits the text at each "*" into alternating literal runs and
 * wildcards. Example: "win-*-main" gives "win-", a wildcard and "-main"; "*" alone gives an empty
 * literal, a wildcard and another empty literal.
 */
#include "url/url_pattern_label.h"

namespace kelvorin::url {

std::expected<LabelPattern, PatternError> LabelPattern::parse(std::string_view text) {
  const std::size_t unsupported = text.find_first_of("?[]{}\\");
  if (unsupported != std::string_view::npos) {
    return std::unexpected(PatternError{PatternError::Kind::Unsupported,
                                        "the label pattern \"" + std::string(text) + "\" uses \"" +
                                            text[unsupported] +
                                            "\"; only literal text and \"*\" are supported"});
  }
  LabelPattern pattern;
  pattern.m_text = text;
  std::string_view rest = text;
  // rest shrinks past each "*", so the final run is appended after the loop.
  for (std::size_t star = rest.find('*'); star != std::string_view::npos; star = rest.find('*')) {
    pattern.m_matcher.append_literal(rest.substr(0, star));
    pattern.m_matcher.append_wildcard();
    rest.remove_prefix(star + 1);
  }
  pattern.m_matcher.append_literal(rest);
  return pattern;
}

}  // namespace kelvorin::url
