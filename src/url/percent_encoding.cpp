/*
 * Encodes and decodes percent escapes for the URL parser, reading set membership from the header's
 * shared byte table. The string encoder uses find_first_byte to jump to each byte that needs
 * escaping and copies the unescaped run before it in one append. append_mapped_until_zero writes
 * straight into the string's buffer. Decoding turns each valid "%XX" into its byte.
 */
#include "url/percent_encoding.h"

namespace kelvorin::url {
namespace {

constexpr char HEX_UPPER[] = "0123456789ABCDEF";

}  // namespace

void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (in_encode_set(byte, set)) {
    // High nibble first, then low: byte 0x20 becomes "%20".
    const char escaped[3] = {'%', HEX_UPPER[byte >> 4], HEX_UPPER[byte & 0xF]};
    out.append(escaped, 3);
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

void append_percent_encoded(std::string& out, std::string_view input, EncodeSet set) {
  // Copy runs that need no escaping in one piece; most input is such a run.
  const auto mask = static_cast<std::uint8_t>(set);
  // Returns the raw mask bits rather than a bool, so find_first_byte can OR four results and test
  // them against zero.
  const auto in_set = [mask](unsigned char byte) { return ENCODE_SETS_OF_BYTE[byte] & mask; };
  std::size_t run_start = 0;
  for (std::size_t i = find_first_byte(input, 0, in_set); i < input.size();
       i = find_first_byte(input, i + 1, in_set)) {
    out.append(input.substr(run_start, i - run_start));
    append_percent_encoded(out, static_cast<unsigned char>(input[i]), set);
    run_start = i + 1;
  }
  out.append(input.substr(run_start));
}

std::size_t append_mapped_until_zero(std::string& out, std::string_view input,
                                     const std::array<char, 256>& table) {
  const std::size_t start = out.size();
  std::size_t length = 0;
  // Reserves room for every input byte up front. Returning start + length trims the string to what
  // was written: for "ab/c" with a zero entry for "/", it appends two bytes and returns 2.
  out.resize_and_overwrite(start + input.size(), [&](char* data, std::size_t) {
    for (; length < input.size(); ++length) {
      const char mapped = table[static_cast<unsigned char>(input[length])];
      if (mapped == 0) break;
      data[start + length] = mapped;
    }
    return start + length;
  });
  return length;
}

int hex_digit_value(unsigned char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return -1;
}

// https://url.spec.whatwg.org/#percent-decode
void append_percent_decoded(std::string& out, std::string_view input) {
  for (std::size_t i = 0; i < input.size(); ++i) {
    // A "%" with fewer than two bytes after it, or with a non-hex byte after it, is copied as it
    // is.
    if (input[i] == '%' && i + 2 < input.size()) {
      const int high = hex_digit_value(static_cast<unsigned char>(input[i + 1]));
      const int low = hex_digit_value(static_cast<unsigned char>(input[i + 2]));
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(input[i]);
  }
}

}  // namespace kelvorin::url
