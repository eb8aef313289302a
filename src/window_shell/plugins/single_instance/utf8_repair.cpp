#include "window_shell/plugins/single_instance/utf8_repair.h"

#include <cstddef>

namespace kelvorin::shell {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

}  // namespace

// https://encoding.spec.whatwg.org/#utf-8-decoder
std::string repair_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  int needed = 0;
  int seen = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  std::size_t start = 0;  // where the sequence being read began

  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      start = i;
      if (byte <= 0x7F) {
        out += bytes[i];
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        // Step: E0 must not start an overlong form, ED must not encode a surrogate.
        if (byte == 0xE0) lower = 0xA0;
        if (byte == 0xED) upper = 0x9F;
        needed = 2;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        // Step: F0 must not start an overlong form, F4 must stay within U+10FFFF.
        if (byte == 0xF0) lower = 0x90;
        if (byte == 0xF4) upper = 0x8F;
        needed = 3;
      } else {
        out += REPLACEMENT;
      }
      continue;
    }
    if (byte < lower || byte > upper) {
      // Step: the sequence ends here as an error, and this byte is read again on its own.
      needed = 0;
      seen = 0;
      lower = 0x80;
      upper = 0xBF;
      out += REPLACEMENT;
      --i;
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    if (++seen == needed) {
      out.append(bytes.substr(start, i + 1 - start));
      needed = 0;
      seen = 0;
    }
  }
  // Step: end of input inside a sequence.
  if (needed != 0) out += REPLACEMENT;
  return out;
}

}  // namespace kelvorin::shell
