// Reading constructor strings: what is refused, how components are canonicalised, and how
// literal text and wildcards match.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "url/url.h"
#include "url/url_pattern.h"

namespace kelvorin::url {
namespace {

using Reading = UrlPattern::Reading;

TEST(Syntax, RefusesUnsupportedFeatures) {
  const std::vector<std::string> texts = {
      "https://example.com/:id",       "https://:sub.example.com",
      "https://example.com/?q=:value", "https://example.com/#:anchor",
      "https://example.com/(\\d+)",    "https://example.com/(.*)",
      "https://example.com/foo{bar}",  "https://example.com/{foo}?",
      "http{s}?://example.com",        "https://{*.}?example.com",
      "https://example.com/*?",        "https://example.com/*+",
      "https://example.com/**",        "https://*.example.com/:path*",
      "https://*.bücher.example",      "https://bücher.*",
  };
  for (const std::string& text : texts) {
    for (const Reading reading : {Reading::Origin, Reading::Standard}) {
      const auto pattern = UrlPattern::parse(text, reading);
      ASSERT_FALSE(pattern.has_value()) << text;
      EXPECT_EQ(pattern.error().kind, PatternError::Kind::Unsupported)
          << text << ": " << pattern.error().message;
      EXPECT_FALSE(pattern.error().message.empty());
    }
  }
}

TEST(Syntax, RefusesInvalidPatterns) {
  const std::vector<std::string> texts = {
      "",
      "*",
      "/foo",
      "example.com/foo",
      "//example.com",
      "1http://example.com",
      "git+ssh://example.com",
      "https://exa mple.com",
      "https://ex<ample.com",
      "https://*.exa mple.com",
      "https://ex\\\\ample.com",
      "https://[::1]/",
      "https://[\\:\\:g]/",
      "https://example.com:99999",
      "https://example.com:8a",
      "https://example.com:*a",
      "https://example.com/a+b",
      "https://example.com/a:1",
      "https://example.com/a\\",
      "https://example.com/}",
      "https://example.com/?a?b",
  };
  for (const std::string& text : texts) {
    const auto pattern = UrlPattern::parse(text);
    ASSERT_FALSE(pattern.has_value()) << text;
    EXPECT_EQ(pattern.error().kind, PatternError::Kind::Invalid)
        << text << ": " << pattern.error().message;
    EXPECT_FALSE(pattern.error().message.empty());
  }
}

// protocol, username, password, hostname, port, pathname, search, hash
using Components = std::array<const char*, URL_PATTERN_COMPONENT_COUNT>;

struct ComponentCase {
  const char* text;
  Components origin;
  Components standard;
};

TEST(Syntax, CanonicalisesComponents) {
  const std::vector<ComponentCase> cases = {
      {"https://app.kelvorin.example",
       {"https", "*", "*", "app.kelvorin.example", "", "*", "*", "*"},
       {"https", "*", "*", "app.kelvorin.example", "", "*", "*", "*"}},
      {"http://localhost:*",
       {"http", "*", "*", "localhost", "*", "*", "*", "*"},
       {"http", "*", "*", "localhost", "*", "*", "*", "*"}},
      {"http://10.*:*",
       {"http", "*", "*", "10.*", "*", "*", "*", "*"},
       {"http", "*", "*", "10.*", "*", "*", "*", "*"}},
      {"https://*.Kelvorin.Example",
       {"https", "*", "*", "*.kelvorin.example", "", "*", "*", "*"},
       {"https", "*", "*", "*.kelvorin.example", "", "*", "*", "*"}},
      {"HTTPS://App.Kelvorin.Example:443",
       {"https", "*", "*", "app.kelvorin.example", "", "*", "*", "*"},
       {"https", "*", "*", "app.kelvorin.example", "", "*", "*", "*"}},
      {"https://x.example:0443",
       {"https", "*", "*", "x.example", "", "*", "*", "*"},
       {"https", "*", "*", "x.example", "", "*", "*", "*"}},
      {"http://x.example:443",
       {"http", "*", "*", "x.example", "443", "*", "*", "*"},
       {"http", "*", "*", "x.example", "443", "*", "*", "*"}},
      {"https://x.example/",
       {"https", "*", "*", "x.example", "", "*", "*", "*"},
       {"https", "*", "*", "x.example", "", "/", "*", "*"}},
      {"https://x.example?",
       {"https", "*", "*", "x.example", "", "*", "*", "*"},
       {"https", "*", "*", "x.example", "", "/", "", "*"}},
      {"https://x.example/p#",
       {"https", "*", "*", "x.example", "", "/p", "*", "*"},
       {"https", "*", "*", "x.example", "", "/p", "", ""}},
      {"https://x.example/a b/./c/../d/*/e?q r#f g",
       {"https", "*", "*", "x.example", "", "/a%20b/d/*/e", "q%20r", "f%20g"},
       {"https", "*", "*", "x.example", "", "/a%20b/d/*/e", "q%20r", "f%20g"}},
      // A ".." beside a wildcard cannot climb out of its own piece of text.
      {"https://x.example/a*x/..",
       {"https", "*", "*", "x.example", "", "/a*", "*", "*"},
       {"https", "*", "*", "x.example", "", "/a*", "*", "*"}},
      {"https://x.example/\\*lit\\:eral",
       {"https", "*", "*", "x.example", "", "/\\*lit\\:eral", "*", "*"},
       {"https", "*", "*", "x.example", "", "/\\*lit\\:eral", "*", "*"}},
      {"https://us er\\:pa ss@x.example",
       {"https", "us%20er", "pa%20ss", "x.example", "", "*", "*", "*"},
       {"https", "us%20er", "pa%20ss", "x.example", "", "*", "*", "*"}},
      {"https://münchen.example",
       {"https", "*", "*", "xn--mnchen-3ya.example", "", "*", "*", "*"},
       {"https", "*", "*", "xn--mnchen-3ya.example", "", "*", "*", "*"}},
      {"http://0x7f.0.0.1:*",
       {"http", "*", "*", "127.0.0.1", "*", "*", "*", "*"},
       {"http", "*", "*", "127.0.0.1", "*", "*", "*", "*"}},
      {"http://[\\:\\:AB]:8080",
       {"http", "*", "*", "[\\:\\:ab]", "8080", "*", "*", "*"},
       {"http", "*", "*", "[\\:\\:ab]", "8080", "*", "*", "*"}},
      {"data\\:text/plain,a b",
       {"data", "*", "*", "", "", "text/plain,a b", "*", "*"},
       {"data", "*", "*", "", "", "text/plain,a b", "*", "*"}},
      {"mailto\\:*",
       {"mailto", "*", "*", "", "", "*", "*", "*"},
       {"mailto", "*", "*", "", "", "*", "*", "*"}},
  };
  constexpr std::array<UrlPatternComponent, URL_PATTERN_COMPONENT_COUNT> ALL = {
      UrlPatternComponent::Protocol, UrlPatternComponent::Username, UrlPatternComponent::Password,
      UrlPatternComponent::Hostname, UrlPatternComponent::Port,     UrlPatternComponent::Pathname,
      UrlPatternComponent::Search,   UrlPatternComponent::Hash};
  for (const ComponentCase& c : cases) {
    for (const Reading reading : {Reading::Origin, Reading::Standard}) {
      const auto pattern = UrlPattern::parse(c.text, reading);
      ASSERT_TRUE(pattern.has_value()) << c.text << ": " << pattern.error().message;
      const Components& expected = reading == Reading::Origin ? c.origin : c.standard;
      for (std::size_t i = 0; i < ALL.size(); ++i) {
        EXPECT_EQ(pattern->component(ALL[i]), expected[i])
            << c.text << " " << component_name(ALL[i])
            << (reading == Reading::Origin ? " (origin)" : " (standard)");
      }
    }
  }
}

struct MatchCase {
  const char* pattern;
  const char* url;
  bool origin;    // expected under Reading::Origin
  bool standard;  // expected under Reading::Standard
};

TEST(Syntax, MatchesLiteralTextAndWildcards) {
  const std::vector<MatchCase> cases = {
      // No case folding beyond what the URL parser itself does.
      {"https://x.example/Admin", "https://x.example/Admin", true, true},
      {"https://x.example/Admin", "https://x.example/admin", false, false},
      {"https://x.example/?Q", "https://x.example/?q", false, false},
      {"https://X.EXAMPLE/a", "https://x.example/a", true, true},
      // "*" is any run, the empty one included; literal runs keep their order.
      {"https://x.example/a*b*c", "https://x.example/aXbYc", true, true},
      {"https://x.example/a*b*c", "https://x.example/abc", true, true},
      {"https://x.example/a*b*c", "https://x.example/acb", false, false},
      {"https://x.example/a*a", "https://x.example/a", false, false},
      {"https://x.example/*/end", "https://x.example/a/b/end", true, true},
      {"https://x.example/*/end", "https://x.example/a/b/end/", false, false},
      // Escaped wildcard and separators are literal.
      {"https://x.example/\\*", "https://x.example/*", true, true},
      {"https://x.example/\\*", "https://x.example/a", false, false},
      {"https://x.example/*\\?q", "https://x.example/p?q", true, true},
      {"https://x.example/*\\?q", "https://x.example/p?r", false, false},
      // Literal text is compared in the URL parser's encoding.
      {"https://x.example/a b", "https://x.example/a%20b", true, true},
      {"https://x.example/a b", "https://x.example/a b", true, true},
      {"https://x.example/?a'b", "https://x.example/?a'b", true, true},
      {"foo://x.example/?a'b", "foo://x.example/?a'b", true, true},
      // What the origin reading widens, and the standard does not.
      {"https://x.example/", "https://x.example/deep/path", true, false},
      {"https://x.example/", "https://x.example/", true, true},
      {"https://x.example/p?", "https://x.example/p?q=1", true, false},
      {"https://x.example/p#", "https://x.example/p#top", true, false},
      {"https://x.example/p", "https://x.example/p?q=1#top", true, true},
      {"https://x.example/p", "https://x.example/pp", false, false},
      // A user name or password in the pattern is matched; absent ones match anything.
      {"https://joe@x.example", "https://joe@x.example/", true, true},
      {"https://joe@x.example", "https://ann@x.example/", false, false},
      {"https://x.example", "https://ann:pw@x.example/", true, true},
      // Host without port: the default port only; an explicit port: that one only.
      {"https://x.example", "https://x.example:443/", true, true},
      {"https://x.example", "https://x.example:444/", false, false},
      {"https://x.example:8443", "https://x.example:8443/", true, true},
      {"https://x.example:8443", "https://x.example/", false, false},
      {"https://x.example:8*", "https://x.example:8443/", true, true},
      {"https://x.example:8*", "https://x.example:9443/", false, false},
      // Non-special schemes and opaque paths.
      {"mailto\\:*", "mailto:someone@example.com", true, true},
      {"mailto\\:*", "tel:+1", false, false},
      {"data\\:text/plain,*", "data:text/plain,hello", true, true},
      {"foo://bar/baz", "foo://bar/baz", true, true},
      {"foo://bar/baz", "foo://bar/qux", false, false},
  };
  for (const MatchCase& c : cases) {
    const auto url = Url::parse(c.url);
    ASSERT_TRUE(url.has_value()) << c.url;
    for (const Reading reading : {Reading::Origin, Reading::Standard}) {
      const auto pattern = UrlPattern::parse(c.pattern, reading);
      ASSERT_TRUE(pattern.has_value()) << c.pattern << ": " << pattern.error().message;
      EXPECT_EQ(pattern->matches(*url), reading == Reading::Origin ? c.origin : c.standard)
          << c.pattern << " against " << c.url
          << (reading == Reading::Origin ? " (origin)" : " (standard)");
    }
  }
}

}  // namespace
}  // namespace kelvorin::url
