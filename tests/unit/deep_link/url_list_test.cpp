/*
 * Tests read_url_list, which reads an event payload as a JSON array of absolute URL strings and
 * returns the parsed URLs. A payload is accepted or refused as a whole.
 */
#include "window_shell/plugins/deep_link/url_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvorin::shell {
namespace {

// Compares results by their serialised form, which shows the parser's normalisation.
std::vector<std::string> hrefs(const std::vector<url::Url>& urls) {
  std::vector<std::string> texts;
  for (const auto& url : urls) texts.push_back(url.to_string());
  return texts;
}

struct ReadCase {
  std::string payload;
  std::vector<std::string> urls;
};

// Traced effects: JSON whitespace may surround the array, hosts and schemes are lowered, non-ASCII
// query text is percent-encoded, non-ASCII hosts take their ASCII form, and duplicates are kept in
// order.
TEST(UrlList, ReadsArraysOfAbsoluteUrlsAsTheirSerialisations) {
  const std::vector<ReadCase> cases = {
      {R"([])", {}},
      {R"(["kelvorin://auth/callback?code=x"])", {"kelvorin://auth/callback?code=x"}},
      {" \t\r\n[\"kelvorin://auth\"] \t\r\n", {"kelvorin://auth"}},
      {R"([ "https://A.example/x" , "kelvorin://auth/callback#f" ])",
       {"https://a.example/x", "kelvorin://auth/callback#f"}},
      // Spaces at the ends go, the scheme is lowered, tabs and line feeds inside vanish.
      {R"(["  KELVORIN://auth/call\tback?code=1  "])", {"kelvorin://auth/callback?code=1"}},
      // JSON escapes are decoded before the URL is read.
      {R"(["kelvorin:\/\/auth\/callback?n=\u00e9"])", {"kelvorin://auth/callback?n=%C3%A9"}},
      {R"(["https://b\u00fccher.example/"])", {"https://xn--bcher-kva.example/"}},
      // A no-break space at the end is not stripped by the URL parser.
      {"[\"kelvorin://auth/callback?c=1\xC2\xA0\"]", {"kelvorin://auth/callback?c=1%C2%A0"}},
      {R"(["kelvorin://a", "kelvorin://a"])", {"kelvorin://a", "kelvorin://a"}},
  };
  for (const auto& c : cases) {
    auto read = read_url_list(c.payload);
    ASSERT_TRUE(read.has_value()) << c.payload << ": " << read.error().message;
    EXPECT_EQ(hrefs(*read), c.urls) << c.payload;
  }
}

// One bad entry refuses the whole list. Trailing text, whitespace JSON does not allow, a leading
// byte-order mark, comments, invalid UTF-8, a lone surrogate escape, an embedded NUL and deeply
// nested arrays are refused as well.
TEST(UrlList, RefusesThePayloadWholeAtTheFirstFault) {
  const std::vector<std::string> refused = {
      "",
      "   ",
      "kelvorin://auth/callback",
      R"("kelvorin://auth/callback")",
      "null",
      "{}",
      R"({"urls": ["kelvorin://a"]})",
      R"(["kelvorin://a", ""])",
      R"(["kelvorin://a", "/auth/callback"])",
      R"(["sign in at kelvorin://auth/callback"])",
      R"(["kelvorin://a", 1])",
      R"(["kelvorin://a", null])",
      R"(["kelvorin://a", true])",
      R"(["kelvorin://a", ["kelvorin://b"]])",
      R"(["kelvorin://a", {"u": "kelvorin://b"}])",
      R"(["kelvorin://a"] x)",
      R"(["kelvorin://a"][])",
      R"(["kelvorin://a"]])",
      R"(["kelvorin://a"],)",
      R"(["kelvorin://a",])",
      R"(["kelvorin://a")",
      "[\"kelvorin://a\"]\v",
      "[\"kelvorin://a\"]\xC2\xA0",
      "\xEF\xBB\xBF[\"kelvorin://a\"]",
      "[\"kelvorin://a\"] // note",
      "[\"kelvorin://\xFF\"]",
      R"(["kelvorin://\ud800"])",
      std::string(R"(["kelvorin://a"])") + '\0',
      std::string(100000, '[') + std::string(100000, ']'),
  };
  for (const auto& payload : refused) {
    // Only the first 80 characters are printed, which keeps the message short for the deeply
    // nested payload.
    EXPECT_FALSE(read_url_list(payload).has_value()) << payload.substr(0, 80);
  }
}

}  // namespace
}  // namespace kelvorin::shell
