/*
 * Turns the literal text of each URL pattern component into the bytes the URL parser would write
 * for it, so that matching can compare bytes. Each function takes one component's text and returns
 * the canonical string or a PatternError. Most drop tab and newline bytes and then percent-encode
 * with the component's encode set. The scheme, host and port are checked, lower-cased or
 * renumbered, and the path is run through Url::parse itself.
 */
#include "url/url_pattern_canonical.h"

#include <algorithm>
#include <charconv>

#include "url/domain_to_ascii.h"
#include "url/host_parser.h"
#include "url/percent_encoding.h"
#include "url/url.h"

namespace kelvorin::url::pattern_detail {

namespace {

PatternError invalid(std::string message) {
  return PatternError{PatternError::Kind::Invalid, std::move(message)};
}

bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
char to_ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Tab and newline bytes are skipped, not encoded, because the URL parser strips them from its
// input; every other byte is encoded on its own against `set`.
std::string percent_encode(std::string_view text, EncodeSet set) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (!is_tab_or_newline(c)) {
      append_percent_encoded(out, static_cast<unsigned char>(c), set);
    }
  }
  return out;
}

std::string without_tabs_and_newlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (!is_tab_or_newline(c)) {
      out += c;
    }
  }
  return out;
}

}  // namespace

// The first byte must be a letter and later ones letters, digits, "+", "-" or "."; for example
// "HTTPS" becomes "https". Empty text passes through as empty.
Canonical canonicalize_protocol(std::string_view text) {
  std::string out = without_tabs_and_newlines(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    const bool ok =
        i == 0 ? is_ascii_alpha(c)
               : is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
    if (!ok) {
      return std::unexpected(invalid("the scheme \"" + std::string(text) + "\" is not valid"));
    }
    out[i] = to_ascii_lower(c);
  }
  return out;
}

Canonical canonicalize_userinfo(std::string_view text) {
  return percent_encode(text, EncodeSet::Userinfo);
}

// Empty text gives an empty host without calling the host parser, which would refuse it.
Canonical canonicalize_hostname(std::string_view text) {
  const std::string host = without_tabs_and_newlines(text);
  std::string out;
  // The host parser refuses "/", "?", "#", "\\", "@" and ":", which would end the host in
  // a URL; in a hostname pattern they can only come from escapes.
  if (!host.empty() && !append_host(out, host, /*is_opaque=*/false)) {
    return std::unexpected(invalid("the hostname \"" + host + "\" is not a host"));
  }
  return out;
}

// Text beside a wildcard is not parsed as a host: it is only lower-cased, so ".Example" becomes
// ".example". Non-ASCII bytes are Unsupported, and forbidden domain code points are Invalid.
Canonical canonicalize_hostname_piece(std::string_view text) {
  std::string out = without_tabs_and_newlines(text);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      return std::unexpected(PatternError{
          PatternError::Kind::Unsupported,
          "non-ASCII hostname text beside a wildcard (\"" + std::string(text) + "\")"});
    }
    if (is_forbidden_domain_code_point(byte)) {
      return std::unexpected(invalid("the hostname text \"" + std::string(text) +
                                     "\" holds a code point no host can hold"));
    }
    c = to_ascii_lower(c);
  }
  return out;
}

// Only hex digits, ":", "[" and "]" are accepted, lower-cased; the address itself is not checked,
// so "[::1]" and "[:::]" both pass.
Canonical canonicalize_ipv6_hostname(std::string_view text) {
  std::string out = without_tabs_and_newlines(text);
  for (char& c : out) {
    const char lower = to_ascii_lower(c);
    const bool ok = is_ascii_digit(lower) || (lower >= 'a' && lower <= 'f') || lower == ':' ||
                    lower == '[' || lower == ']';
    if (!ok) {
      return std::unexpected(
          invalid("the IPv6 hostname text \"" + std::string(text) + "\" is not valid"));
    }
    c = lower;
  }
  return out;
}

// Leading zeros vanish through the number: "0443" reads as 443 and comes back as "443". A sign, a
// non-digit or a value above 65535 fails.
Canonical canonicalize_port(std::string_view text) {
  const std::string digits = without_tabs_and_newlines(text);
  if (digits.empty()) {
    return digits;
  }
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size() || value > 65535) {
    return std::unexpected(invalid("the port \"" + std::string(text) + "\" is not valid"));
  }
  return std::to_string(value);
}

Canonical canonicalize_pathname(std::string_view text) {
  if (text.empty()) {
    return std::string();
  }
  // As the standard does, text that does not start with "/" is parsed behind "/-", which
  // keeps a leading "." or ".." segment from being resolved against the root.
  const bool leading_slash = text.front() == '/';
  // Any special scheme and host would do here; only the path of the result is kept.
  std::string input = "https://dummy.invalid";
  if (!leading_slash) {
    input += "/-";
  }
  // The URL parser would end the path at "?" or "#" and trim trailing spaces and controls;
  // all of them are in the path percent-encode set, so encoding them first changes nothing
  // else.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '?' || c == '#' || ((byte <= 0x20) && !is_tab_or_newline(c))) {
      append_percent_encoded(input, byte, EncodeSet::Path);
    } else {
      input += c;
    }
  }
  const auto parsed = Url::parse(input);
  if (!parsed) {
    return std::unexpected(invalid("the pathname \"" + std::string(text) + "\" is not valid"));
  }
  std::string_view path = parsed->path();
  if (!leading_slash) {
    // A ".." in the text can remove the "-" segment itself and leave only "/".
    path.remove_prefix(std::min<std::size_t>(2, path.size()));
  }
  return std::string(path);
}

// An opaque path is encoded with the C0 control set only, the narrowest set, as the URL parser
// does for such paths.
Canonical canonicalize_opaque_pathname(std::string_view text) {
  return percent_encode(text, EncodeSet::C0Control);
}

Canonical canonicalize_search(std::string_view text, bool special) {
  return percent_encode(text, special ? EncodeSet::SpecialQuery : EncodeSet::Query);
}

Canonical canonicalize_hash(std::string_view text) {
  return percent_encode(text, EncodeSet::Fragment);
}

}  // namespace kelvorin::url::pattern_detail
