#pragma once

// Domain to ASCII: https://url.spec.whatwg.org/#concept-domain-to-ascii
//
// Non-ASCII domains go through ICU's UTS #46 processing with the options the standard
// names; ASCII domains are only lower-cased, as the standard's fast path allows.

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "url/url.h"

namespace kelvorin::url {

// Appends the ASCII form of `domain` (UTF-8, already percent-decoded and well-formed) to
// `out`, with beStrict false. Fails when UTS #46 reports an error the standard does not
// ignore, when the result is empty, or when it holds a forbidden domain code point. On
// failure `out` may hold a partial result; the caller drops it.
std::expected<void, ParseError> append_domain_to_ascii(std::string& out, std::string_view domain);

namespace detail {

constexpr std::array<bool, 256> build_forbidden_host() {
  std::array<bool, 256> table{};
  constexpr char forbidden[] = "\0\t\n\r #/:<>?@[\\]^|";
  for (char c : std::string_view(forbidden, sizeof forbidden - 1)) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}

inline constexpr std::array<bool, 256> FORBIDDEN_HOST = build_forbidden_host();

constexpr std::array<bool, 256> build_forbidden_domain() {
  std::array<bool, 256> table{};
  for (std::size_t b = 0; b < 128; ++b) {
    table[b] = FORBIDDEN_HOST[b] || b <= 0x1F || b == '%' || b == 0x7F;
  }
  return table;
}

inline constexpr std::array<bool, 256> FORBIDDEN_DOMAIN = build_forbidden_domain();

}  // namespace detail

// True for the forbidden host code points: https://url.spec.whatwg.org/#forbidden-host-code-point
// In the header, so that the parsers can build their own tables from it at compile time.
constexpr bool is_forbidden_host_code_point(unsigned char byte) {
  return detail::FORBIDDEN_HOST[byte];
}

// True for the forbidden domain code points:
// https://url.spec.whatwg.org/#forbidden-domain-code-point
constexpr bool is_forbidden_domain_code_point(unsigned char byte) {
  return detail::FORBIDDEN_DOMAIN[byte];
}

}  // namespace kelvorin::url
