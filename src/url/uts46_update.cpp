#include "url/uts46_update.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace kelvorin::url {
namespace {

constexpr char32_t IGNORED = 0;

// [first, last] maps to `to` + (code point - first), or to nothing when `to` is IGNORED.
struct Change {
  char32_t first;
  char32_t last;
  char32_t to;
};

constexpr Change CHANGES[] = {
    {0x04C0, 0x04C0, 0x04CF},     // CYRILLIC LETTER PALOCHKA: to its lower case
    {0x10A0, 0x10C5, 0x2D00},     // Georgian Asomtavruli capitals: to Nuskhuri
    {0x10C7, 0x10C7, 0x2D27},     // GEORGIAN CAPITAL LETTER YN
    {0x10CD, 0x10CD, 0x2D2D},     // GEORGIAN CAPITAL LETTER AEN
    {0x115F, 0x1160, IGNORED},    // Hangul choseong and jungseong fillers
    {0x17B4, 0x17B5, IGNORED},    // Khmer inherent vowels
    {0x180E, 0x180E, IGNORED},    // MONGOLIAN VOWEL SEPARATOR
    {0x1E9E, 0x1E9E, 0x00DF},     // LATIN CAPITAL LETTER SHARP S: to "ß", not "ss"
    {0x206A, 0x206F, IGNORED},    // deprecated format characters
    {0x2132, 0x2132, 0x214E},     // TURNED CAPITAL F
    {0x2183, 0x2183, 0x2184},     // ROMAN NUMERAL REVERSED ONE HUNDRED
    {0x3164, 0x3164, IGNORED},    // HANGUL FILLER
    {0xFFA0, 0xFFA0, IGNORED},    // HALFWIDTH HANGUL FILLER
    {0x1D173, 0x1D17A, IGNORED},  // musical symbol format characters
    {0x2F868, 0x2F868, 0x36FC},   // CJK compatibility ideographs: to their canonical
    {0x2F874, 0x2F874, 0x5F53},   // decompositions
    {0x2F91F, 0x2F91F, 0x243AB},  //
    {0x2F95F, 0x2F95F, 0x7AEE},   //
    {0x2F9BF, 0x2F9BF, 0x45D7},   //
};

const Change* find_change(char32_t code_point) {
  // Every changed code point lies at U+04C0 or above; ASCII and Latin-1 leave at once.
  if (code_point < 0x04C0) return nullptr;
  for (const Change& change : CHANGES) {
    if (code_point >= change.first && code_point <= change.last) return &change;
  }
  return nullptr;
}

}  // namespace

bool apply_uts46_update(std::string_view domain, std::string& out) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(domain.data());
  const auto length = static_cast<std::int32_t>(domain.size());
  std::int32_t i = 0;
  bool changed = false;
  std::string updated;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 code_point = 0;
    U8_NEXT(bytes, i, length, code_point);
    const Change* change =
        code_point >= 0 ? find_change(static_cast<char32_t>(code_point)) : nullptr;
    if (change == nullptr) {
      if (changed) updated.append(domain.substr(start, i - start));
      continue;
    }
    if (!changed) {
      updated.assign(domain.substr(0, start));
      changed = true;
    }
    if (change->to == IGNORED) continue;
    const auto mapped = static_cast<UChar32>(change->to + (code_point - change->first));
    char encoded[U8_MAX_LENGTH];
    std::int32_t encoded_length = 0;
    U8_APPEND_UNSAFE(encoded, encoded_length, mapped);
    updated.append(encoded, static_cast<std::size_t>(encoded_length));
  }
  if (changed) out = std::move(updated);
  return changed;
}

}  // namespace kelvorin::url
