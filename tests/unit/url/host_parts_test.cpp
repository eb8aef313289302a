// The host parser's parts on their own: IPv4 numbers and the "ends in a number" rule, IPv6
// parsing and compression, domain to ASCII with the options ICU cannot switch off, and
// the newer UTS #46 mappings laid over ICU 72.

#include <gtest/gtest.h>

#include <string>

#include "conformance_data.h"
#include "url/domain_to_ascii.h"
#include "url/host_parser.h"
#include "url/ipv4.h"
#include "url/ipv6.h"
#include "url/uts46_update.h"

namespace kelvorin::url {
namespace {

using testing::printable;

TEST(Ipv4, ParsesEveryNotation) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"1.2.3.4", 0x01020304},
      {"0x1.0X2.03.4", 0x01020304},
      {"1.2.772", 0x01020304},
      {"1.131844", 0x01020304},
      {"16909060", 0x01020304},
      {"0x01020304", 0x01020304},
      {"0", 0},
      {"0x", 0},
      {"00", 0},
      {"4294967295", 0xFFFFFFFF},
      {"255.255.255.255.", 0xFFFFFFFF},
      {"0xffffffff", 0xFFFFFFFF},
      {"037777777777", 0xFFFFFFFF},
      {"1.0x", 0x01000000},
  };
  for (const auto& [input, expected] : cases) {
    const auto address = parse_ipv4(input);
    ASSERT_TRUE(address.has_value()) << input;
    EXPECT_EQ(*address, expected) << input;
  }
}

TEST(Ipv4, RefusesOutOfRangeAndMalformed) {
  for (const char* input : {"4294967296", "1.2.3.256", "256.1.1.1", "1.2.65536", "1.16777216",
                            "1.2.3.4.5", "1..2", "1.2.3.4..", "08", "0x1g", "1.2.3.-4", "",
                            "99999999999999999999999999", "0x100000000", "1.2.3.0400"}) {
    EXPECT_FALSE(parse_ipv4(input).has_value()) << printable(input);
  }
}

TEST(Ipv4, EndsInANumber) {
  for (const char* yes : {"1", "a.1", "a.1.", "a.0x", "a.0x1F", "a.09", "1.2.3.4.5"}) {
    EXPECT_TRUE(ends_in_a_number(yes)) << yes;
  }
  for (const char* no : {"", ".", "a", "a.", "a..", "1.a", "a.0xg", "a.1a", "example.com",
                         "a.b.c.xn--pokxncvks", "a.-1"}) {
    EXPECT_FALSE(ends_in_a_number(no)) << no;
  }
}

TEST(Ipv4, SerialisesDottedDecimal) {
  std::string text;
  append_ipv4(text, 0xC0A80001);
  EXPECT_EQ(text, "192.168.0.1");
  text.clear();
  append_ipv4(text, 0);
  EXPECT_EQ(text, "0.0.0.0");
}

TEST(Ipv6, ParsesAndCompresses) {
  const std::pair<const char*, const char*> cases[] = {
      {"::", "::"},
      {"::1", "::1"},
      {"1::", "1::"},
      {"1:0:0:0:0:0:0:0", "1::"},
      {"0:0:1:0:0:0:1:0", "0:0:1::1:0"},  // The first of the longest zero runs.
      {"1:0:1:0:0:1:0:0", "1:0:1::1:0:0"},
      {"1:0:2:3:4:5:6:7", "1:0:2:3:4:5:6:7"},  // A single zero is never compressed.
      {"ABCD:EF01:2345:6789:abcd:ef01:2345:6789", "abcd:ef01:2345:6789:abcd:ef01:2345:6789"},
      {"0001:002:03:4::", "1:2:3:4::"},
      {"::127.0.0.1", "::7f00:1"},
      {"::ffff:1.2.3.4", "::ffff:102:304"},
      {"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
  };
  for (const auto& [input, expected] : cases) {
    const auto address = parse_ipv6(input);
    ASSERT_TRUE(address.has_value()) << input;
    std::string text;
    append_ipv6(text, *address);
    EXPECT_EQ(text, expected) << input;
  }
}

TEST(Ipv6, RefusesMalformed) {
  for (const char* input :
       {"", ":", ":1", "1:", "1:::2", "1::2::3", "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7",
        "12345::", "g::", "::1.2.3", "::1.2.3.4.5", "::1.2.3.256", "::01.2.3.4",
        "1:2:3:4:5:6:7:1.2.3.4", "::1.2.3.4x", "::.1.2.3", "1.2.3.4", "::1 "}) {
    EXPECT_FALSE(parse_ipv6(input).has_value()) << printable(input);
  }
  // A NUL inside the text is an ordinary bad code point, not the end.
  EXPECT_FALSE(parse_ipv6(std::string_view("::1\0", 4)).has_value());
}

// The standard's options that ICU 72 has no switch for: hyphen rules and DNS lengths are
// reported by ICU but must not fail; bidi and joiner rules must.
TEST(DomainToAscii, OptionsOfTheStandard) {
  const std::pair<std::string, const char*> accepted[] = {
      {"-x\xE2\x80\xA0", "xn---x-92t"},               // CheckHyphens=false: leading hyphen
      {"x\xE2\x80\xA0-", "xn--x--82t"},               // trailing hyphen
      {"ab--\xC3\xA9", "xn--ab---epa"},               // hyphens in third and fourth place
      {"a..\xC3\xA9", "a..xn--9ca"},                  // VerifyDnsLength=false: empty label
      {std::string(70, 'a') + ".\xC3\xA9", nullptr},  // label longer than 63
      {"Fa\xC3\x9F.de", "xn--fa-hia.de"},             // Transitional_Processing=false keeps "ß"
      {"\xE2\x89\xA0", "xn--1ch"},                    // UseSTD3ASCIIRules=false
  };
  for (const auto& [input, expected] : accepted) {
    std::string out;
    ASSERT_TRUE(append_domain_to_ascii(out, input).has_value()) << printable(input);
    if (expected != nullptr) {
      EXPECT_EQ(out, expected) << printable(input);
    }
  }
  for (const char* refused : {
           "\xD9\x8A"
           "a",  // CheckBidi: right-to-left then left-to-right
           "a\xE2\x80\x8C"
           "b",                     // CheckJoiners: ZWNJ without a virama
           "\xE2\x80\x8D.example",  // CheckJoiners: ZWJ
           "xn--a.\xC3\x9F",        // bad Punycode in a non-ASCII domain
           "\xEF\xBF\xBD.com",      // U+FFFD
           "a\xE2\x80\xAE"
           "b",                             // a bidi control
           "\xC2\xAD",                      // maps to nothing: an empty result
           "a%b", "a b", "a\x7F", "a\x01",  // forbidden domain code points
       }) {
    std::string out;
    EXPECT_FALSE(append_domain_to_ascii(out, refused).has_value()) << printable(refused);
  }
}

TEST(DomainToAscii, AsciiIsOnlyLowerCased) {
  // The standard's ASCII fast path: even "xn--" labels that are not valid Punycode pass.
  for (const auto& [input, expected] :
       {std::pair{"ExAmPlE.CoM", "example.com"}, std::pair{"xn--a", "xn--a"},
        std::pair{"XN--A.B", "xn--a.b"}, std::pair{"a_b~c", "a_b~c"}}) {
    std::string out = "kept:";
    ASSERT_TRUE(append_domain_to_ascii(out, input).has_value()) << input;
    EXPECT_EQ(out, std::string("kept:") + expected);
  }
}

TEST(Uts46Update, RewritesOnlyChangedCodePoints) {
  const std::pair<std::string, std::string> changed[] = {
      {"\xE1\xBA\x9E", "\xC3\x9F"},              // U+1E9E -> U+00DF
      {"a\xE1\x82\xA0z", "a\xE2\xB4\x80z"},      // U+10A0 -> U+2D00
      {"\xE1\x83\x85", "\xE2\xB4\xA5"},          // U+10C5 -> U+2D25
      {"x\xE1\xA0\x8Ey", "xy"},                  // U+180E ignored
      {"\xF0\x9D\x85\xB3\xF0\x9D\x85\xBA", ""},  // U+1D173..U+1D17A ignored
      {"\xF0\xAF\xA1\xA8", "\xE3\x9B\xBC"},      // U+2F868 -> U+36FC
      {"\xF0\xAF\xA4\x9F", "\xF0\xA4\x8E\xAB"},  // U+2F91F -> U+243AB
  };
  for (const auto& [input, expected] : changed) {
    std::string out;
    ASSERT_TRUE(apply_uts46_update(input, out)) << printable(input);
    EXPECT_EQ(out, expected) << printable(input);
  }
  for (const char* unchanged : {"", "example.com", "\xC3\x9F", "\xE2\xB4\x80", "\xE1\x82\x9F",
                                "\xE1\x83\x86", "\xE1\xA0\x8D", "\xF0\x9D\x85\xB2"}) {
    std::string out = "untouched";
    EXPECT_FALSE(apply_uts46_update(unchanged, out)) << printable(unchanged);
    EXPECT_EQ(out, "untouched");
  }
}

TEST(HostParser, ChoosesTheKindOfHost) {
  const std::tuple<const char*, bool, const char*> cases[] = {
      {"[::1]", false, "[::1]"},
      {"[::1]", true, "[::1]"},
      {"Example.COM", false, "example.com"},
      {"Example.COM", true, "Example.COM"},
      {"0x7f.1", false, "127.0.0.1"},
      {"0x7f.1", true, "0x7f.1"},
      {"%41", false, "a"},
      {"%41", true, "%41"},
      {"", true, ""},
      {"\xC3\xA9", true, "%C3%A9"},
  };
  for (const auto& [input, is_opaque, expected] : cases) {
    std::string out;
    ASSERT_TRUE(append_host(out, input, is_opaque).has_value()) << input << " " << is_opaque;
    EXPECT_EQ(out, expected);
  }
  for (const auto& [input, is_opaque] :
       {std::pair{"", false}, std::pair{"[", true}, std::pair{"[::1", false},
        std::pair{"[]", false}, std::pair{"a:b", true}, std::pair{"%zz%", false},
        std::pair{"%E2%80", false}, std::pair{"1.2.3.999", false}}) {
    std::string out;
    EXPECT_FALSE(append_host(out, input, is_opaque).has_value()) << input << " " << is_opaque;
  }
}

}  // namespace
}  // namespace kelvorin::url
