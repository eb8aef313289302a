#pragma once

// URL patterns read from a constructor string of the URL Pattern standard
// (https://urlpattern.spec.whatwg.org/), such as "https://*.example.com" or
// "http://localhost:*", and matched against parsed URLs.
//
// Supported syntax: literal text, "\"-escapes and "*" (any run of characters, the empty run
// and dots included) in every component. Named groups (":id"), regular expressions
// ("(...)"), groups in braces ("{...}") and modifiers ("?", "+", "*" after a wildcard) are
// refused as PatternError::Kind::Unsupported, never matched approximately. The text needs a
// scheme; there is no base URL.
//
// Literal text is canonicalised as the URL parser writes each component (lower-case scheme
// and host, IDNA for a host without wildcards, percent-encoding, default port dropped), and
// matching compares bytes without case folding. A compiled pattern is immutable and may be
// used from any thread.

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "url/url.h"
#include "url/url_pattern_component.h"
#include "url/url_pattern_error.h"

namespace kelvorin::url {

class UrlPattern {
 public:
  // How components that the text leaves out or leaves empty are read.
  enum class Reading {
    // For origin patterns of the access table: a host without a port means the scheme's
    // default port only (as in the standard); a missing or empty query or fragment, and a
    // missing or empty path or the path "/", match anything; a missing user name or
    // password matches anything.
    Origin,
    // The standard's URLPattern constructor: an empty component matches only the empty
    // text, and the path "/" only "/".
    Standard,
  };

  // Parses and compiles `constructor_string`. Fails with Invalid where the standard's
  // constructor throws a TypeError, and with Unsupported for syntax named above.
  static std::expected<UrlPattern, PatternError> parse(std::string_view constructor_string,
                                                       Reading reading = Reading::Origin);

  // Whether every component of `url` matches. Cost: a few byte comparisons per component;
  // no allocation.
  bool matches(const Url& url) const;

  // The text the pattern was parsed from, unchanged.
  std::string_view text() const { return m_text; }

  // The canonical pattern string of one component, as the standard's getters spell it
  // ("*" for a component that matches anything).
  std::string_view component(UrlPatternComponent which) const {
    return slot(which).pattern_string();
  }

 private:
  UrlPattern() = default;

  pattern_detail::CompiledComponent& slot(UrlPatternComponent which) {
    return m_components[static_cast<std::size_t>(which)];
  }
  const pattern_detail::CompiledComponent& slot(UrlPatternComponent which) const {
    return m_components[static_cast<std::size_t>(which)];
  }

  std::string m_text;
  std::array<pattern_detail::CompiledComponent, URL_PATTERN_COMPONENT_COUNT> m_components;
};

}  // namespace kelvorin::url
