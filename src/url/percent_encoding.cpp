#include "url/percent_encoding.h"

namespace kelvorin::url {
namespace {

constexpr std::uint8_t bit(EncodeSet set) { return static_cast<std::uint8_t>(set); }

// Each set is the one before it plus a few code points, as the standard nests them:
// https://url.spec.whatwg.org/#c0-control-percent-encode-set and the sets after it.
constexpr std::array<std::uint8_t, 256> build_table() {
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

constexpr char HEX_UPPER[] = "0123456789ABCDEF";

}  // namespace

const std::array<std::uint8_t, 256> ENCODE_SETS_OF_BYTE = build_table();

void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (in_encode_set(byte, set)) {
    const char escaped[3] = {'%', HEX_UPPER[byte >> 4], HEX_UPPER[byte & 0xF]};
    out.append(escaped, 3);
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

void append_percent_encoded(std::string& out, std::string_view input, EncodeSet set) {
  // Copy runs that need no escaping in one piece; most input is such a run.
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if (!in_encode_set(byte, set)) continue;
    out.append(input.substr(run_start, i - run_start));
    append_percent_encoded(out, byte, set);
    run_start = i + 1;
  }
  out.append(input.substr(run_start));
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
