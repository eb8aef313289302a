#pragma once

// A URL as the WHATWG URL Standard defines it: https://url.spec.whatwg.org/
//
// Parsing follows the basic URL parser; every accessor returns the serialised form of
// its component, so callers compare the bytes the standard writes.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::url {

enum class ParseError {
  Failure,  // The standard's "failure": the input is not a URL.
};

class Url {
 public:
  static constexpr std::size_t MAX_INPUT_LENGTH = std::size_t{1} << 28;

  // Runs the basic URL parser on UTF-8 input (invalid bytes read as U+FFFD), with an
  // optional base URL. Never reads outside `input`, whatever it holds. Input longer than
  // MAX_INPUT_LENGTH fails, and so does a result of 4 GiB or more, so that every offset of
  // the result fits in 32 bits.
  static std::expected<Url, ParseError> parse(std::string_view input, const Url* base = nullptr);

  // The scheme without its ":", always lower case.
  std::string_view scheme() const;
  std::string_view username() const;
  std::string_view password() const;
  // The serialised host (lower-case domain, dotted IPv4, "[...]" IPv6, opaque host), or
  // nothing when the URL has no host. An empty host is "" (file:///x has one).
  std::optional<std::string_view> host() const;
  // The port, or nothing when absent or equal to the scheme's default.
  std::optional<std::uint16_t> port() const;
  // The serialised path: "/a/b" for hierarchical paths, the opaque text otherwise.
  std::string_view path() const;
  // Without the "?"; nothing when absent, "" when present and empty.
  std::optional<std::string_view> query() const;
  // Without the "#"; nothing when absent, "" when present and empty.
  std::optional<std::string_view> fragment() const;
  // The whole serialisation (href).
  std::string_view href() const;
  // The ASCII serialisation of the origin ("null" for opaque origins).
  std::string origin() const;

  bool is_special() const;
  bool has_opaque_path() const;

  // The same bytes as href(), as an owned string.
  std::string to_string() const { return m_href; }

  friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

 private:
  Url() = default;
  friend class UrlParser;
  friend std::expected<Url, ParseError> parse_without_shortcut(std::string_view input,
                                                               const Url* base);
  friend std::optional<Url> parse_by_shortcut_only(std::string_view input);
  friend bool parse_plain_special_url(std::string_view input, Url& url);

  static constexpr std::uint32_t NONE = UINT32_MAX;

  // Offsets into m_href, which holds the serialisation: scheme ":" ["//" [username
  // [":" password] "@"] host [":" port]] ["/."] path ["?" query] ["#" fragment].
  // Without a host, the username and host offsets all equal m_scheme_end + 1.
  std::string m_href;
  std::uint32_t m_scheme_end = 0;    // index of the ':' after the scheme
  std::uint32_t m_username_end = 0;  // ':' before the password, or '@', or m_host_start
  std::uint32_t m_host_start = 0;
  std::uint32_t m_host_end = 0;
  std::uint32_t m_path_start = 0;         // after the port, or after a "/." that guards "//"
  std::uint32_t m_query_start = NONE;     // index of '?'
  std::uint32_t m_fragment_start = NONE;  // index of '#'
  std::optional<std::uint16_t> m_port;
  bool m_has_host = false;
  bool m_special = false;
  bool m_opaque_path = false;
};

}  // namespace kelvorin::url
