// The origin patterns of the access table and what they must admit and refuse.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "url/url.h"
#include "url/url_pattern.h"

// Counts every allocation in this test program, so that a test can show that matching
// allocates nothing.
namespace {
std::atomic<std::size_t> g_allocations{0};
}  // namespace

// GCC pairs the malloc and free below with the new and delete of inlined callers and warns;
// here they are the same functions, so the warning does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace kelvorin::url {
namespace {

// The 13 origin patterns in table order; 11 to 13 use the build's default settings.
const std::vector<std::string> ORIGIN_PATTERNS = {
    "http://localhost:*",
    "http://127.0.0.1:*",
    "https://localhost:*",
    "https://127.0.0.1:*",
    "http://10.*:*",
    "https://10.*:*",
    "http://192.168.*:*",
    "https://192.168.*:*",
    "http://172.16.*:*",
    "https://172.16.*:*",
    "https://app.kelvorin.example",
    "https://api.kelvorin.example",
    "https://*.kelvorin.example",
};

std::vector<UrlPattern> compile_origin_patterns() {
  std::vector<UrlPattern> patterns;
  for (const std::string& text : ORIGIN_PATTERNS) {
    auto pattern = UrlPattern::parse(text);
    EXPECT_TRUE(pattern.has_value()) << text << ": " << pattern.error().message;
    if (pattern) {
      patterns.push_back(std::move(*pattern));
    }
  }
  return patterns;
}

struct OriginCase {
  const char* url;
  std::set<int> matching;  // numbers of the patterns (1 to 13) that must match
};

TEST(OriginPatterns, AdmitExactlyTheExpectedPatterns) {
  const std::vector<OriginCase> cases = {
      // Pattern 1: localhost over http on any port, with anything after the host.
      {"http://localhost/", {1}},
      {"http://localhost", {1}},
      {"http://localhost:1420/", {1}},
      {"http://localhost:80/", {1}},
      {"http://localhost:5173/some/deep/path?q=1&r=%20#frag", {1}},
      {"http://localhost:65535/?", {1}},
      {"http://localhost:3000/#", {1}},
      {"http://user:secret@localhost:3000/a", {1}},
      {"HTTP://LOCALHOST:8080/", {1}},
      {"http://127.0.0.1:8080/x", {2}},
      {"https://localhost:8443/", {3}},
      {"https://127.0.0.1/", {4}},
      {"http://localhost.evil.test/", {}},
      {"http://[::1]:8080/", {}},
      {"ws://localhost:8080/", {}},
      {"ftp://localhost/", {}},
      // Patterns 5 to 10: "*" runs over dots, so a prefix matches every host that starts
      // with it, and nothing else.
      {"http://10.0.0.1:8080/", {5}},
      {"http://10.255.3.4/", {5}},
      {"https://10.1.2.3:9/index.html", {6}},
      // The prefix is plain text, so a domain whose first label is "10" matches too.
      {"http://10.example/", {5}},
      {"http://100.0.0.1/", {}},
      {"http://110.0.0.1/", {}},
      {"http://192.168.1.10:3000/", {7}},
      {"https://192.168.0.1/", {8}},
      {"http://192.169.0.1/", {}},
      {"http://172.16.5.4/", {9}},
      {"https://172.16.0.1:8443/", {10}},
      {"http://172.20.0.1/", {}},
      {"https://172.20.1.1:443/", {}},
      {"https://172.20.16.1/", {}},
      {"http://172.17.0.1/", {}},
      // Pattern 11: the web application's default host, on the default port only. It is
      // also a subdomain of the service domain (pattern 13).
      {"https://app.kelvorin.example", {11, 13}},
      {"https://app.kelvorin.example/any/path?x=1#y", {11, 13}},
      {"https://app.kelvorin.example:443/", {11, 13}},
      {"https://APP.Kelvorin.EXAMPLE/", {11, 13}},
      {"https://user:pw@app.kelvorin.example/", {11, 13}},
      {"https://app.kelvorin.example:8443/", {}},
      {"http://app.kelvorin.example/", {}},
      {"http://app.kelvorin.example:443/", {}},
      {"wss://app.kelvorin.example/", {}},
      {"https://app.kelvorin.example.evil.test/", {}},
      // Pattern 12: the API host.
      {"https://api.kelvorin.example/v1/items", {12, 13}},
      {"https://api.kelvorin.example:444/", {}},
      // Pattern 13: any subdomain at any depth on the default port; not the domain itself.
      {"https://kelvorin.example/", {}},
      {"https://a.b.c.kelvorin.example/", {13}},
      {"https://x.kelvorin.example:443/", {13}},
      {"https://x.kelvorin.example:8443/", {}},
      {"http://x.kelvorin.example/", {}},
      {"https://evilkelvorin.example/", {}},
      {"https://kelvorin.example.evil.test/", {}},
      {"file:///etc/passwd", {}},
      {"about:blank", {}},
  };
  const std::vector<UrlPattern> patterns = compile_origin_patterns();
  ASSERT_EQ(patterns.size(), ORIGIN_PATTERNS.size());
  for (const OriginCase& c : cases) {
    const auto url = Url::parse(c.url);
    ASSERT_TRUE(url.has_value()) << c.url;
    std::set<int> matching;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      if (patterns[i].matches(*url)) {
        matching.insert(static_cast<int>(i) + 1);
      }
    }
    EXPECT_EQ(matching, c.matching) << c.url;
  }
}

TEST(OriginPatterns, KeepTheirText) {
  for (const std::string& text : ORIGIN_PATTERNS) {
    const auto pattern = UrlPattern::parse(text);
    ASSERT_TRUE(pattern.has_value()) << text;
    EXPECT_EQ(pattern->text(), text);
  }
  const auto upper = UrlPattern::parse("HTTPS://App.Kelvorin.Example:443");
  ASSERT_TRUE(upper.has_value());
  EXPECT_EQ(upper->text(), "HTTPS://App.Kelvorin.Example:443");
}

TEST(OriginPatterns, MatchWithoutAllocating) {
  // The longest list of the table: the 13 patterns twice.
  std::vector<UrlPattern> patterns = compile_origin_patterns();
  const std::vector<UrlPattern> again = compile_origin_patterns();
  patterns.insert(patterns.end(), again.begin(), again.end());
  const auto miss = Url::parse("https://somewhere.else.test:8443/a/b?c=d#e");
  const auto hit = Url::parse("https://deep.sub.kelvorin.example/a/b?c=d#e");
  ASSERT_TRUE(miss && hit);
  const std::size_t before = g_allocations.load();
  std::size_t matched = 0;
  for (const UrlPattern& pattern : patterns) {
    matched += pattern.matches(*miss) ? 1 : 0;
    matched += pattern.matches(*hit) ? 1 : 0;
  }
  EXPECT_EQ(g_allocations.load(), before);
  EXPECT_EQ(matched, 2u);
}

}  // namespace
}  // namespace kelvorin::url
