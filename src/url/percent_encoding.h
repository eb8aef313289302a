#pragma once

// Percent-encode sets and percent-decoding: https://url.spec.whatwg.org/#percent-encoded-bytes
//
// The parser works on UTF-8 bytes. Every set contains all code points above U+007E, so
// "UTF-8 percent-encode a code point" is the same as encoding each of its bytes on its own.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvorin::url {

// Each set is a bit; a byte's entry in the table holds the bits of the sets that contain it.
enum class EncodeSet : std::uint8_t {
  C0Control = 1 << 0,
  Fragment = 1 << 1,
  Query = 1 << 2,
  SpecialQuery = 1 << 3,
  Path = 1 << 4,
  Userinfo = 1 << 5,
  Component = 1 << 6,
  FormUrlencoded = 1 << 7,
};

// For each byte, the bits of the sets that contain it.
extern const std::array<std::uint8_t, 256> ENCODE_SETS_OF_BYTE;

// True when `byte` belongs to `set` and must be written as "%XX". Inline: the parser asks
// this for nearly every byte it reads.
inline bool in_encode_set(unsigned char byte, EncodeSet set) {
  return (ENCODE_SETS_OF_BYTE[byte] & static_cast<std::uint8_t>(set)) != 0;
}

// Appends `byte` to `out`, as "%XX" (upper-case hex) when it belongs to `set`.
void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set);

// Appends every byte of `input` to `out`, percent-encoding those in `set`.
void append_percent_encoded(std::string& out, std::string_view input, EncodeSet set);

// Appends the percent-decoding of `input` to `out`: each "%XX" with two hex digits becomes
// its byte, anything else is copied as it is.
void append_percent_decoded(std::string& out, std::string_view input);

// The value of an ASCII hex digit, or -1 for any other byte.
int hex_digit_value(unsigned char byte);

}  // namespace kelvorin::url
