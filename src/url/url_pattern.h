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
// used from any thread; copies share it, so a table that repeats a pattern in many entries
// holds it once.

#include <array>
#include <expected>
#include <memory>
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

  // Copies share the compiled pattern. Moves copy too (no move operations are declared),
  // so that no pattern is ever left empty.
  UrlPattern(const UrlPattern&) = default;
  UrlPattern& operator=(const UrlPattern&) = default;

  // Parses and compiles `constructor_string`. Fails with Invalid where the standard's
  // constructor throws a TypeError, and with Unsupported for syntax named above.
  static std::expected<UrlPattern, PatternError> parse(std::string_view constructor_string,
                                                       Reading reading = Reading::Origin);

  // Whether every component of `url` matches. Cost: a few byte comparisons per component;
  // no allocation.
  bool matches(const Url& url) const;

  // The text the pattern was parsed from, unchanged.
  std::string_view text() const { return m_compiled->text; }

  // The canonical pattern string of one component, as the standard's getters spell it
  // ("*" for a component that matches anything).
  std::string_view component(UrlPatternComponent which) const {
    return slot(which).pattern_string();
  }

 private:
  struct Compiled {
    std::string text;
    std::array<pattern_detail::CompiledComponent, URL_PATTERN_COMPONENT_COUNT> components;

    pattern_detail::CompiledComponent& slot(UrlPatternComponent which) {
      return components[static_cast<std::size_t>(which)];
    }
  };

  explicit UrlPattern(Compiled compiled)
      : m_compiled(std::make_shared<const Compiled>(std::move(compiled))) {}

  const pattern_detail::CompiledComponent& slot(UrlPatternComponent which) const {
    return m_compiled->components[static_cast<std::size_t>(which)];
  }

  // Never null.
  std::shared_ptr<const Compiled> m_compiled;
};

}  // namespace kelvorin::url
