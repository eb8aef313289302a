#pragma once

// Percent-encode sets and percent-decoding: https://url.spec.whatwg.org/#percent-encoded-bytes
//
// The parser works on UTF-8 bytes. Every set contains all code points above U+007E, so
// "UTF-8 percent-encode a code point" is the same as encoding each of its bytes on its own.

#include <array>
#include <cstddef>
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

namespace detail {

constexpr std::uint8_t bit(EncodeSet set) { return static_cast<std::uint8_t>(set); }

// Each set is the one before it plus a few code points, as the standard nests them:
// https://url.spec.whatwg.org/#c0-control-percent-encode-set and the sets after it.
constexpr std::array<std::uint8_t, 256> build_encode_sets() {
  std::array<std::uint8_t, 256> table{};
  auto add = [&table](std::string_view bytes, std::uint8_t bits) {
    for (char c : bytes) table[static_cast<unsigned char>(c)] |= bits;
  };
  const std::uint8_t all_sets = 0xFF;
  for (int b = 0; b < 0x20; ++b) table[b] = all_sets;
  for (int b = 0x7F; b < 0x100; ++b) table[b] = all_sets;

  const std::uint8_t from_fragment = all_sets & ~bit(EncodeSet::C0Control);
  add(" \"<>`", from_fragment & ~bit(EncodeSet::Query) & ~bit(EncodeSet::SpecialQuery));
  // The query set is not a superset of the fragment set: it has "#" but not "`".
  const std::uint8_t from_query = from_fragment & ~bit(EncodeSet::Fragment);
  add(" \"#<>", from_query);
  add("'", bit(EncodeSet::SpecialQuery) | bit(EncodeSet::FormUrlencoded));
  const std::uint8_t from_path = bit(EncodeSet::Path) | bit(EncodeSet::Userinfo) |
                                 bit(EncodeSet::Component) | bit(EncodeSet::FormUrlencoded);
  add("?^`{}", from_path);
  const std::uint8_t from_userinfo = from_path & ~bit(EncodeSet::Path);
  add("/:;=@[\\]|", from_userinfo);
  const std::uint8_t from_component = bit(EncodeSet::Component) | bit(EncodeSet::FormUrlencoded);
  add("$%&+,", from_component);
  add("!()~", bit(EncodeSet::FormUrlencoded));
  return table;
}

}  // namespace detail

// For each byte, the bits of the sets that contain it. In the header, so that the parser can
// build its own tables of stop bytes from it at compile time.
inline constexpr std::array<std::uint8_t, 256> ENCODE_SETS_OF_BYTE = detail::build_encode_sets();

// True when `byte` belongs to `set` and must be written as "%XX". Inline: the parser asks
// this for nearly every byte it reads.
constexpr bool in_encode_set(unsigned char byte, EncodeSet set) {
  return (ENCODE_SETS_OF_BYTE[byte] & static_cast<std::uint8_t>(set)) != 0;
}

// The index of the first byte of `input` at or after `from` for which `stop` holds, or
// input.size(). Four bytes a turn: most input is long runs that need nothing done.
template <typename Stop>
std::size_t find_first_byte(std::string_view input, std::size_t from, Stop stop) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
  const std::size_t size = input.size();
  std::size_t i = from;
  for (; i + 4 <= size; i += 4) {
    if ((stop(bytes[i]) | stop(bytes[i + 1]) | stop(bytes[i + 2]) | stop(bytes[i + 3])) == 0) {
      continue;
    }
    break;
  }
  while (i < size && !stop(bytes[i])) ++i;
  return i;
}

// Appends the bytes of `input` to `out`, each replaced by its entry in `table`, up to the first
// byte whose entry is 0, and returns how many it appended. Each byte is written once: the
// callers' loops run over nearly every domain and scheme.
std::size_t append_mapped_until_zero(std::string& out, std::string_view input,
                                     const std::array<char, 256>& table);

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
