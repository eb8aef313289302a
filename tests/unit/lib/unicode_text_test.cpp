/*
 * Tests trimming of Unicode White_Space at both ends of a text and the checking and repair of
 * UTF-8. Look-alike characters and control characters are kept, and ill-formed bytes stop the
 * trimming.
 */
#include "lib/unicode_text.h"

#include <gtest/gtest.h>

namespace kelvorin {
namespace {

using namespace std::string_view_literals;

TEST(TrimWhiteSpace, RemovesExactlyTheWhiteSpaceProperty) {
  // Every White_Space character, alone: trimmed to nothing.
  const char* white[] = {"\t",     "\n",     "\v",     "\f",     "\r",     " ",
                         "\u0085", "\u00a0", "\u1680", "\u2000", "\u2005", "\u200a",
                         "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};
  for (const char* w : white) EXPECT_EQ(trim_white_space(w), "") << w;

  // Look-alikes and controls that are not White_Space stay.
  const std::string_view kept[] = {"\u200b"sv, "\ufeff"sv, "\u180e"sv, "\u2060"sv,
                                   "\0"sv,     "\x01"sv,   "\x1f"sv,   "\x7f"sv};
  // String_view literals keep the embedded NUL, which a const char* would cut off.
  for (const auto k : kept) EXPECT_EQ(trim_white_space(k), k);
}

TEST(TrimWhiteSpace, KeepsTheInsideAndStopsAtIllFormedBytes) {
  EXPECT_EQ(trim_white_space(" \u3000a b\u00a0 "), "a b");
  EXPECT_EQ(trim_white_space("\xff "), "\xff");
  EXPECT_EQ(trim_white_space(" \xe3\x80"), "\xe3\x80");  // cut-off U+3000 is no white space
  // The first three bytes form U+3000 and are trimmed; the stray continuation byte after them is
  // not white space, so it stays.
  EXPECT_EQ(trim_white_space("\xe3\x80\x80\x80"), "\x80");
  // The leading continuation byte stops trimming from the front, while the whole U+3000 at the end
  // is still removed.
  EXPECT_EQ(trim_white_space("\x80\xe3\x80\x80"), "\x80");
}

TEST(Utf8, ValidityAndReplacement) {
  struct Case {
    std::string_view text;
    bool valid;
    std::string_view replaced;
  } cases[] = {
      {"", true, ""},
      {"abc \u00e9\u4e2d\U0001f600", true, "abc \u00e9\u4e2d\U0001f600"},
      {"\xff", false, "\ufffd"},
      {"a\xc0\xafz", false, "a\ufffd\ufffdz"},        // overlong slash
      {"\xed\xa0\x80", false, "\ufffd\ufffd\ufffd"},  // surrogate
      {"\xf4\x90\x80\x80", false, "\ufffd\ufffd\ufffd\ufffd"},
      {"\xe4\xb8", false, "\ufffd"},  // truncated sequence
  };
  // Replacement differs by case: the overlong slash and the surrogate give one U+FFFD per byte,
  // while the truncated two-byte prefix of a three-byte sequence gives a single U+FFFD.
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
    EXPECT_EQ(to_valid_utf8(c.text), c.replaced) << c.text;
  }
}

}  // namespace
}  // namespace kelvorin
