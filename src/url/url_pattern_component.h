#pragma once

// One component of a URL pattern, compiled from its pattern string:
// https://urlpattern.spec.whatwg.org/#compile-a-component
//
// Only literal text (escapes included) and "*" are compiled. A named group, a regular
// expression, a group in braces or a modifier is refused as Unsupported; text that the
// standard's pattern parser refuses is Invalid.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "url/url_pattern_canonical.h"
#include "url/url_pattern_error.h"
#include "url/url_pattern_wildcard.h"

namespace kelvorin::url {

enum class UrlPatternComponent : std::uint8_t {
  Protocol,
  Username,
  Password,
  Hostname,
  Port,
  Pathname,
  Search,
  Hash,
};
inline constexpr std::size_t URL_PATTERN_COMPONENT_COUNT = 8;

// The component's name as the standard spells it ("protocol", "hostname", ...).
std::string_view component_name(UrlPatternComponent component);

namespace pattern_detail {

// Turns one run of literal text into its canonical form. `whole` is true when the run is
// the entire component (there is no wildcard), which the hostname needs to know.
using Canonicalizer = Canonical (*)(std::string_view text, bool whole);

class CompiledComponent {
 public:
  // Matches everything, as an absent component does.
  CompiledComponent();

  // `prefix_code_point` is the options' prefix code point: '/' for the pathname of a
  // special scheme, otherwise none ('\0'). It decides how the pattern string is written.
  static std::expected<CompiledComponent, PatternError> compile(std::string_view pattern,
                                                                UrlPatternComponent component,
                                                                Canonicalizer canonicalize,
                                                                char prefix_code_point = '\0');

  // The canonical pattern string, as the standard's URLPattern getters return it.
  const std::string& pattern_string() const { return m_pattern_string; }

  // Byte-for-byte match of one component of a parsed URL; never allocates.
  bool matches(std::string_view text) const {
    return m_matches_everything || m_matcher.matches(text);
  }

 private:
  std::string m_pattern_string;
  WildcardText m_matcher;
  bool m_matches_everything = true;
};

}  // namespace pattern_detail
}  // namespace kelvorin::url
