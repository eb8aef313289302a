#include "url/url_pattern.h"

#include <charconv>

#include "url/scheme.h"
#include "url/url_pattern_canonical.h"
#include "url/url_pattern_constructor.h"
#include "url/utf8.h"

namespace kelvorin::url {

namespace {

using pattern_detail::Canonical;
using pattern_detail::Canonicalizer;
using pattern_detail::CompiledComponent;

// https://urlpattern.spec.whatwg.org/#hostname-pattern-is-an-ipv6-address
bool hostname_pattern_is_an_ipv6_address(std::string_view pattern) {
  if (pattern.size() < 2) {
    return false;
  }
  return pattern[0] == '[' || ((pattern[0] == '{' || pattern[0] == '\\') && pattern[1] == '[');
}

template <Canonical (*F)(std::string_view)>
Canonical ignore_whole(std::string_view text, bool) {
  return F(text);
}

Canonical canonicalize_any_hostname(std::string_view text, bool whole) {
  return whole ? pattern_detail::canonicalize_hostname(text)
               : pattern_detail::canonicalize_hostname_piece(text);
}

Canonical canonicalize_special_search(std::string_view text, bool) {
  return pattern_detail::canonicalize_search(text, true);
}

Canonical canonicalize_other_search(std::string_view text, bool) {
  return pattern_detail::canonicalize_search(text, false);
}

}  // namespace

std::expected<UrlPattern, PatternError> UrlPattern::parse(std::string_view constructor_string,
                                                          Reading reading) {
  // The URL parser reads bytes that are not UTF-8 as U+FFFD; so does the pattern, so that
  // its literal text is encoded the way URLs are.
  std::string repaired;
  append_utf8_repaired(repaired, constructor_string);
  auto parsed = pattern_detail::parse_constructor_string(repaired);
  if (!parsed) {
    return std::unexpected(parsed.error());
  }
  pattern_detail::ComponentStrings& init = *parsed;
  const auto at = [&](UrlPatternComponent c) -> std::optional<std::string>& {
    return init[static_cast<std::size_t>(c)];
  };

  // https://urlpattern.spec.whatwg.org/#urlpattern-initialize, steps for a string without
  // a base URL.
  std::optional<std::string>& protocol = at(UrlPatternComponent::Protocol);
  if (!protocol) {
    return std::unexpected(PatternError{PatternError::Kind::Invalid,
                                        "the pattern \"" + std::string(constructor_string) +
                                            "\" has no scheme, and there is no base URL"});
  }
  // Process a URLPatternInit: a trailing ":" of the scheme and a leading "?" or "#" of the
  // query or fragment belong to the separators.
  if (protocol->ends_with(':')) {
    protocol->pop_back();
  }
  for (const auto& [component, separator] :
       {std::pair{UrlPatternComponent::Search, '?'}, std::pair{UrlPatternComponent::Hash, '#'}}) {
    std::optional<std::string>& value = at(component);
    if (value && value->starts_with(separator)) {
      value->erase(0, 1);
    }
  }
  for (std::optional<std::string>& value : init) {
    if (!value) {
      value = "*";
    }
  }
  Compiled pattern;
  pattern.text = constructor_string;
  const auto compile = [&](UrlPatternComponent component, Canonicalizer canonicalize,
                           char prefix_code_point = '\0') -> std::optional<PatternError> {
    auto compiled =
        CompiledComponent::compile(*at(component), component, canonicalize, prefix_code_point);
    if (!compiled) {
      return compiled.error();
    }
    pattern.slot(component) = std::move(*compiled);
    return std::nullopt;
  };
  using enum UrlPatternComponent;
  using namespace pattern_detail;
  if (auto error = compile(Protocol, ignore_whole<canonicalize_protocol>)) {
    return std::unexpected(*error);
  }
  const bool special = matches_a_special_scheme(pattern.slot(Protocol));
  const Canonicalizer hostname = hostname_pattern_is_an_ipv6_address(*at(Hostname))
                                     ? ignore_whole<canonicalize_ipv6_hostname>
                                     : canonicalize_any_hostname;
  const std::optional<PatternError> errors[] = {
      compile(Username, ignore_whole<canonicalize_userinfo>),
      compile(Password, ignore_whole<canonicalize_userinfo>),
      compile(Hostname, hostname),
      compile(Port, ignore_whole<canonicalize_port>),
      special ? compile(Pathname, ignore_whole<canonicalize_pathname>, '/')
              : compile(Pathname, ignore_whole<canonicalize_opaque_pathname>),
      // AD-HOC: the standard encodes a query pattern as the query of a non-special URL.
      // The URL parser encodes "'" in the query of a special URL, so a pattern for such URLs
      // is encoded the same way, or a literal "'" could never match.
      compile(Search, special ? canonicalize_special_search : canonicalize_other_search),
      compile(Hash, ignore_whole<canonicalize_hash>),
  };
  for (const std::optional<PatternError>& error : errors) {
    if (error) {
      return std::unexpected(*error);
    }
  }
  // The standard drops a written-out default port, as the URL parser does; comparing the
  // canonical forms also catches "HTTPS" and "0443", which would otherwise never match.
  const auto default_for_scheme = default_port(pattern.slot(Protocol).pattern_string());
  if (default_for_scheme &&
      pattern.slot(Port).pattern_string() == std::to_string(*default_for_scheme)) {
    // The empty pattern cannot fail to compile.
    pattern.slot(Port) = *CompiledComponent::compile("", Port, ignore_whole<canonicalize_port>);
  }

  if (reading == Reading::Origin) {
    for (const UrlPatternComponent component : {Pathname, Search, Hash}) {
      CompiledComponent& compiled = pattern.slot(component);
      const std::string& written = compiled.pattern_string();
      if (written.empty() || (component == Pathname && written == "/")) {
        compiled = CompiledComponent();
      }
    }
  }
  return UrlPattern(std::move(pattern));
}

bool UrlPattern::matches(const Url& url) const {
  const auto matches = [&](UrlPatternComponent component, std::string_view text) {
    return slot(component).matches(text);
  };
  using enum UrlPatternComponent;
  // The components that usually differ come first, and the port is written out only when
  // they match.
  if (!matches(Protocol, url.scheme()) || !matches(Hostname, url.host().value_or(""))) {
    return false;
  }
  char port_buffer[8];
  std::string_view port;
  if (const auto number = url.port()) {
    const auto result = std::to_chars(port_buffer, port_buffer + sizeof port_buffer, *number);
    port = std::string_view(port_buffer, result.ptr);
  }
  return matches(Port, port) && matches(Pathname, url.path()) &&
         matches(Search, url.query().value_or("")) && matches(Hash, url.fragment().value_or("")) &&
         matches(Username, url.username()) && matches(Password, url.password());
}

}  // namespace kelvorin::url
