// Percent-encoding sets and decoding, UTF-8 repair, and the input clean-up before parsing.

#include <gtest/gtest.h>

#include <string>

#include "conformance_data.h"
#include "url/input_cleanup.h"
#include "url/percent_encoding.h"
#include "url/utf8.h"

namespace kelvorin::url {
namespace {

using testing::printable;

// For each set, the printable ASCII it encodes; everything else printable passes through.
TEST(PercentEncoding, SetsHoldExactlyTheirCodePoints) {
  const std::pair<EncodeSet, std::string_view> sets[] = {
      {EncodeSet::C0Control, ""},
      {EncodeSet::Fragment, " \"<>`"},
      {EncodeSet::Query, " \"#<>"},
      {EncodeSet::SpecialQuery, " \"#'<>"},
      {EncodeSet::Path, " \"#<>?^`{}"},
      {EncodeSet::Userinfo, " \"#/:;<=>?@[\\]^`{|}"},
      {EncodeSet::Component, " \"#$%&+,/:;<=>?@[\\]^`{|}"},
      {EncodeSet::FormUrlencoded, " !\"#$%&'()+,/:;<=>?@[\\]^`{|}~"},
  };
  for (const auto& [set, printable_members] : sets) {
    for (int byte = 0; byte < 256; ++byte) {
      const bool expected =
          byte < 0x20 || byte > 0x7E ||
          printable_members.find(static_cast<char>(byte)) != std::string_view::npos;
      EXPECT_EQ(in_encode_set(static_cast<unsigned char>(byte), set), expected)
          << "byte " << byte << " set " << static_cast<int>(set);
    }
  }
}

TEST(PercentEncoding, EncodesWithUpperCaseHex) {
  std::string out;
  append_percent_encoded(out, std::string_view("a b\xC3\xA9\x7F/?", 8), EncodeSet::Path);
  EXPECT_EQ(out, "a%20b%C3%A9%7F/%3F");
}

TEST(PercentEncoding, DecodesOnlyWholeEscapes) {
  const std::pair<const char*, std::string> cases[] = {
      {"%41%62", "Ab"},
      {"%", "%"},
      {"%4", "%4"},
      {"%4g", "%4g"},
      {"%%41", "%A"},
      {"a%2", "a%2"},
      {"%00", std::string(1, '\0')},
      {"%fF", "\xFF"},
  };
  for (const auto& [input, expected] : cases) {
    std::string out;
    append_percent_decoded(out, input);
    EXPECT_EQ(out, expected) << input;
  }
}

TEST(Utf8, ReplacesMaximalInvalidSubsequences) {
  const std::string R = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"abc", "abc"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"\xF0\x9F\x92\xA9", "\xF0\x9F\x92\xA9"},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF, the last code point
      {"\x80", R},
      {"\x80\xBF", R + R},  // each stray continuation byte on its own
      {"a\xFFz", "a" + R + "z"},
      {"\xC0\xAF", R + R},                  // overlong lead bytes are invalid on their own
      {"\xE0\x80\x80", R + R + R},          // overlong three-byte form
      {"\xF0\x80\x80\xAF", R + R + R + R},  // overlong four-byte form
      {"\xF5\x80", R + R},                  // no lead byte past F4
      {"\xED\xA0\x80", R + R + R},          // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
      {"\xE2\x82", R},                      // truncated: one replacement for the whole prefix
      {"\xE2\x82x", R + "x"},
      {"\xF0\x9F\x92", R},
      {"\xF0\x9F\x92\xF0\x9F\x92\xA9", R + "\xF0\x9F\x92\xA9"},
      {"\xFF\xFE", R + R},
      {"abcdefgh\xC3", "abcdefgh" + R},
  };
  for (const auto& [input, expected] : cases) {
    std::string out;
    append_utf8_repaired(out, input);
    EXPECT_EQ(out, expected) << printable(input);
    EXPECT_EQ(valid_utf8_prefix(input) == input.size(), input == expected) << printable(input);
  }
}

TEST(InputCleanup, TrimsStripsAndRepairs) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://h/", "http://h/"},
      {"  \x01http://h/\x1F ", "http://h/"},
      {"h\tt\nt\rp", "http"},
      {"\t \n", ""},
      {"a\x0B"
       "b\x0C"
       "c",
       "a\x0B"
       "b\x0C"
       "c"},  // other controls inside stay
      {"a\x7F", "a\x7F"},
      {std::string("\0a\0", 3), "a"},
      {"x\xE2\t\x82\xAC", "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // decode before stripping
      {"0123456789\xC3\xA9 ", "0123456789\xC3\xA9"},
  };
  for (const auto& [input, expected] : cases) {
    std::string storage;
    EXPECT_EQ(clean_input(input, storage), expected) << printable(input);
  }
}

}  // namespace
}  // namespace kelvorin::url
