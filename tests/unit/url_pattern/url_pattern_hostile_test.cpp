// Malformed and random pattern text: nothing may crash (these run under sanitizers too),
// every refusal carries a message, and the origin reading only ever widens the standard one.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "url/url.h"
#include "url/url_pattern.h"

namespace kelvorin::url {
namespace {

using Reading = UrlPattern::Reading;

const std::vector<std::string> URLS = {
    "https://app.kelvorin.example/",
    "http://localhost:8080/a/b?c#d",
    "https://u:p@x.example:8443/%7E/?q=1#f",
    "http://[::1]/",
    "file:///etc/hosts",
    "data:text/plain,hello",
    "foo://bar/baz",
    "mailto:a@b.example",
};

void check(const std::string& text, const std::vector<Url>& urls) {
  const auto standard = UrlPattern::parse(text, Reading::Standard);
  const auto origin = UrlPattern::parse(text, Reading::Origin);
  ASSERT_EQ(standard.has_value(), origin.has_value()) << text;
  if (!standard) {
    EXPECT_FALSE(standard.error().message.empty()) << text;
    EXPECT_EQ(standard.error().kind, origin.error().kind) << text;
    return;
  }
  EXPECT_EQ(origin->text(), text);
  for (const Url& url : urls) {
    if (standard->matches(url)) {
      EXPECT_TRUE(origin->matches(url)) << text << " against " << url.href();
    }
  }
}

std::vector<Url> parse_urls() {
  std::vector<Url> urls;
  for (const std::string& text : URLS) {
    auto url = Url::parse(text);
    EXPECT_TRUE(url.has_value()) << text;
    urls.push_back(std::move(*url));
  }
  return urls;
}

TEST(Hostile, MalformedText) {
  const std::vector<std::string> texts = {
      ":",
      "::::",
      "\\",
      "https:",
      "https://",
      "https://@",
      "https://:@",
      "https://x:",
      "https://x:/",
      "https://[",
      "https://]",
      "https://[\\:",
      "https://x/(",
      "https://x/((?",
      "https://x/(?",
      "https://x/)",
      "https://x/{",
      "https://x/{{}}",
      "https://x/\\",
      "https://x/*x/..",
      "https://x/*x/../../..",
      "https://x/%",
      "https://x/%zz",
      "https://x/?#?#",
      "https://x#\\#",
      std::string("https://x/\0y", 12),
      "https://x/\xff\xfe",
      "https://\xc3/",
      "h\xc3\xa9://x",
      "https://x/:\xc3\xa9t\xc3\xa9",
      "https://x/:\xe2\x82\xac",
      "https://x.example:65536",
      "https://x.example:00000000000000000000443",
      std::string(10000, '*'),
      "https://" + std::string(10000, 'a') + ".example",
      "https://x/" + std::string(10000, '/'),
  };
  const std::vector<Url> urls = parse_urls();
  for (const std::string& text : texts) {
    check(text, urls);
  }
}

// Deterministic: the same seed gives the same texts on every run.
TEST(Hostile, RandomText) {
  static constexpr std::string_view ALPHABET = ":/?#@[]{}()*+\\.%aZ1_$ \t";
  static const std::vector<std::string> PIECES = {"https", "http", "://", "x.example", "\xc3\xa9",
                                                  "443",   "..",   "\\:", "10.",       "*."};
  const std::vector<Url> urls = parse_urls();
  std::mt19937 random(20240611);
  for (int round = 0; round < 20000; ++round) {
    // Most texts start like a pattern, so that many of them parse and get matched.
    static const std::vector<std::string> STARTS = {"", "https://", "http://", "data\\:"};
    std::string text = STARTS[random() % STARTS.size()];
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) {
      if (random() % 3 == 0) {
        text += PIECES[random() % PIECES.size()];
      } else {
        text += ALPHABET[random() % ALPHABET.size()];
      }
    }
    check(text, urls);
  }
}

}  // namespace
}  // namespace kelvorin::url
