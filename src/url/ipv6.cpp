#include "url/ipv6.h"

#include <optional>

#include "url/percent_encoding.h"

namespace kelvorin::url {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// https://url.spec.whatwg.org/#concept-ipv6-parser
std::expected<Ipv6Address, ParseError> parse_ipv6(std::string_view input) {
  // Steps 1 to 4.
  const auto failure = std::unexpected(ParseError::Failure);
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // The standard reads EOF as a code point of its own; here it is the NUL sentinel 0,
  // which cannot occur inside the host (it is a forbidden host code point and fails).
  const auto at = [&](std::size_t i) -> char { return i < input.size() ? input[i] : '\0'; };

  // Step 5: a leading "::".
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return failure;
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  // Step 6.
  while (pointer < input.size()) {
    // Step 6.1.
    if (piece_index == 8) return failure;
    // Step 6.2: a "::" after the start.
    if (at(pointer) == ':') {
      if (compress) return failure;
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    // Steps 6.3 and 6.4: up to four hex digits.
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && hex_digit_value(static_cast<unsigned char>(at(pointer))) >= 0) {
      value = value * 16 +
              static_cast<unsigned>(hex_digit_value(static_cast<unsigned char>(at(pointer))));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      // Step 6.5: an IPv4 address fills the last two pieces.
      if (length == 0) return failure;
      pointer -= length;
      if (piece_index > 6) return failure;
      // Step 6.5.5, for each of the four numbers.
      std::size_t numbers_seen = 0;
      while (pointer < input.size()) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return failure;
          }
        }
        if (!is_digit(at(pointer))) return failure;
        while (is_digit(at(pointer))) {
          const unsigned number = static_cast<unsigned>(at(pointer) - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return failure;  // A leading zero.
          } else {
            *ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return failure;
          ++pointer;
        }
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      // Steps 6.5.6 and 6.5.7.
      if (numbers_seen != 4) return failure;
      break;
    }
    if (at(pointer) == ':') {
      // Step 6.6: a ":" must be followed by another piece.
      ++pointer;
      if (pointer >= input.size()) return failure;
    } else if (pointer < input.size()) {
      // Step 6.7.
      return failure;
    }
    // Steps 6.8 and 6.9.
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // Step 7: move the pieces after the compression to the end.
  if (compress) {
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    // Step 8.
    return failure;
  }
  return address;
}

// https://url.spec.whatwg.org/#concept-ipv6-serializer
void append_ipv6(std::string& out, const Ipv6Address& address) {
  // Steps 2 and 3: the first longest run of zero pieces, if it is at least two long.
  std::size_t compress = address.size();
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < address.size();) {
    std::size_t j = i;
    while (j < address.size() && address[j] == 0) ++j;
    if (j - i > best_length) {
      compress = i;
      best_length = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  constexpr char HEX_LOWER[] = "0123456789abcdef";
  // Steps 4 and 5.
  bool ignore0 = false;
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == compress) {
      out.append(i == 0 ? "::" : ":");
      ignore0 = true;
      continue;
    }
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned nibble = (address[i] >> shift) & 0xF;
      if (nibble == 0 && !started && shift > 0) continue;
      started = true;
      out.push_back(HEX_LOWER[nibble]);
    }
    if (i != address.size() - 1) out.push_back(':');
  }
}

}  // namespace kelvorin::url
