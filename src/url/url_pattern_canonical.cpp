#include "url/url_pattern_canonical.h"

#include <charconv>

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

// The percent-encode sets of the URL Standard, for ASCII bytes; every byte at or above
// 0x7F is in all of them. https://url.spec.whatwg.org/#percent-encoded-bytes
bool in_c0_control_set(unsigned char c) { return c < 0x20 || c >= 0x7F; }
bool in_fragment_set(unsigned char c) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
bool in_query_set(unsigned char c) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
bool in_special_query_set(unsigned char c) { return in_query_set(c) || c == '\''; }
bool in_path_set(unsigned char c) {
  return in_query_set(c) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
}
bool in_userinfo_set(unsigned char c) {
  return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
         (c >= '[' && c <= '^') || c == '|';
}

void append_percent_encoded(std::string& out, unsigned char c) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  out += '%';
  out += HEX[c >> 4];
  out += HEX[c & 0xF];
}

std::string percent_encode(std::string_view text, bool (*in_set)(unsigned char)) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_tab_or_newline(c)) {
      continue;
    }
    if (in_set(byte)) {
      append_percent_encoded(out, byte);
    } else {
      out += c;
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

// https://url.spec.whatwg.org/#forbidden-domain-code-point, for ASCII.
bool is_forbidden_domain_code_point(unsigned char c) {
  static constexpr std::string_view FORBIDDEN = " #%/:<>?@[\\]^|";
  return c < 0x20 || c == 0x7F || FORBIDDEN.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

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
  return percent_encode(text, in_userinfo_set);
}

Canonical canonicalize_hostname(std::string_view text) {
  const std::string host = without_tabs_and_newlines(text);
  if (host.empty()) {
    return host;
  }
  // These end the host or separate other components in a URL; in a hostname pattern they
  // can only come from escapes, and the host parser would silently cut the host there.
  if (host.find_first_of("/?#\\@:") != std::string::npos) {
    return std::unexpected(invalid("the hostname \"" + host + "\" is not a host"));
  }
  const auto parsed = Url::parse("https://" + host + "/");
  if (!parsed || !parsed->host()) {
    return std::unexpected(invalid("the hostname \"" + host + "\" is not a host"));
  }
  return std::string(*parsed->host());
}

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
      append_percent_encoded(input, byte);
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
    path.remove_prefix(2);
  }
  return std::string(path);
}

Canonical canonicalize_opaque_pathname(std::string_view text) {
  return percent_encode(text, in_c0_control_set);
}

Canonical canonicalize_search(std::string_view text, bool special) {
  return percent_encode(text, special ? in_special_query_set : in_query_set);
}

Canonical canonicalize_hash(std::string_view text) { return percent_encode(text, in_fragment_set); }

}  // namespace kelvorin::url::pattern_detail
