#include "lib/sign_in/argv_debug_form.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cstdint>

#include "lib/unicode_text.h"

namespace kelvorin {
namespace {

// Controls, format characters, surrogates, private use and unassigned code points do not
// print; nor do separators other than the blank, since a line or paragraph separator
// would break the log line for readers that honour them.
bool prints(UChar32 c) {
  if (c == ' ') return true;
  const auto mask = U_GET_GC_MASK(c);
  return (mask & (U_GC_C_MASK | U_GC_Z_MASK)) == 0;
}

}  // namespace

std::string debug_quoted(std::string_view raw) {
  const std::string text = to_valid_utf8(raw);
  std::string out = "\"";
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t offset = 0;
  while (offset < length) {
    const int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\0':
        out += "\\0";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\n':
        out += "\\n";
        continue;
      default:
        break;
    }
    if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || !prints(c)) {
      char hex[8];
      const auto end = std::to_chars(hex, hex + sizeof hex, static_cast<uint32_t>(c), 16).ptr;
      out += "\\u{";
      out.append(hex, end);
      out += '}';
    } else {
      out.append(text, start, offset - start);
    }
  }
  out += '"';
  return out;
}

std::string argv_debug_form(const std::vector<std::string>& args) {
  std::string out = "[";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_quoted(args[i]);
  }
  out += ']';
  return out;
}

}  // namespace kelvorin
