// Parsing speed per URL (the "time_per_url" counter):
// - every entry of wpt's urltestdata.json that parses, each with its base parsed ahead;
// - a thousand typical https URLs, generated with a fixed seed (see typical_https_url);
// - the same URLs after a space, which take the full parser's way.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace {

using kelvorin::url::Url;

struct Case {
  std::string input;
  std::optional<Url> base;
};

std::vector<Case> load_urltestdata() {
  std::ifstream file(std::string(KELVORIN_TESTDATA_DIR) + "/wpt/urltestdata.json");
  std::vector<Case> cases;
  if (!file) return cases;
  for (const auto& entry : nlohmann::json::parse(file)) {
    if (!entry.is_object() || entry.value("failure", false)) continue;
    Case item{entry.at("input").get<std::string>(), std::nullopt};
    if (!entry.at("base").is_null()) {
      auto base = Url::parse(entry.at("base").get<std::string>());
      if (!base) continue;
      item.base = std::move(*base);
    }
    if (!Url::parse(item.input, item.base ? &*item.base : nullptr)) continue;
    cases.push_back(std::move(item));
  }
  return cases;
}

// A fixed-seed generator (SplitMix64), so every run and every build parses the same URLs.
class Random {
 public:
  explicit Random(std::uint64_t seed) : m_state(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number in [0, bound).
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
  // True `percent` times in a hundred.
  bool chance(unsigned percent) { return below(100) < percent; }
  template <std::size_t N>
  std::string_view pick(const std::array<std::string_view, N>& words) {
    return words[below(N)];
  }

 private:
  std::uint64_t m_state;
};

// clang-format off
constexpr std::array<std::string_view, 24> HOST_LABELS = {
    "www", "app", "api", "cdn", "docs", "mail", "shop", "news", "blog", "static", "login", "auth",
    "files", "media", "eu-west", "m", "dev", "beta", "img2", "status", "support", "search",
    "kelvorin", "my-service"};
constexpr std::array<std::string_view, 16> DOMAINS = {
    "example", "kelvorin", "acme-corp", "widgets", "northwind", "contoso-labs", "fabrikam",
    "tailspin", "wingtip", "adventure-works", "litware", "proseware", "lucerne", "fourthcoffee",
    "datum", "margie"};
constexpr std::array<std::string_view, 10> TOP_LEVEL = {
    "com", "org", "net", "io", "dev", "app", "co.uk", "de", "example", "com.au"};
constexpr std::array<std::string_view, 32> PATH_WORDS = {
    "api", "v1", "v2", "users", "products", "assets", "js", "css", "img", "docs", "guide",
    "en-us", "settings", "account", "orders", "search", "2024", "05", "17", "index.html",
    "app.3f2a9c.min.js", "logo@2x.png", "report-2024-q1.pdf", "getting-started", "install",
    "callback", "oauth2", "authorize", "t", "12345", "profile", "feed.xml"};
constexpr std::array<std::string_view, 16> QUERY_KEYS = {
    "q", "page", "lang", "sort", "id", "utm_source", "utm_medium", "ref", "code", "state",
    "token", "size", "color", "fields", "client_id", "v"};
constexpr std::array<std::string_view, 16> QUERY_VALUES = {
    "1", "42", "en", "desc", "4f9a2c7e", "newsletter", "email", "url+parser", "a%20b",
    "caf%C3%A9", "name,email", "blue", "dQw4w9WgXcQ", "true", "xyz123", "2024-05-17"};
constexpr std::array<std::string_view, 6> FRAGMENTS = {
    "top", "section-2", "comments", "L120-L134", "install-on-linux", "%C3%A9t%C3%A9"};
constexpr std::array<std::string_view, 5> PORTS = {"8080", "8443", "3000", "443", "9000"};
// clang-format on

std::string upper_cased(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

// One typical https URL: a domain of two to five labels (some in upper case, a few IPv4
// addresses instead), sometimes a port, zero to six path segments (some percent-encoded),
// often a query of a few parameters, sometimes a fragment.
std::string typical_https_url(Random& random) {
  std::string url = "https://";
  if (random.chance(3)) {
    url += "192.168." + std::to_string(random.below(256)) + "." + std::to_string(random.below(256));
  } else {
    std::string host;
    for (std::size_t labels = random.below(3); labels > 0; --labels) {
      host += random.pick(HOST_LABELS);
      host += '.';
    }
    host += random.pick(DOMAINS);
    host += '.';
    host += random.pick(TOP_LEVEL);
    url += random.chance(8) ? upper_cased(host) : host;
  }
  if (random.chance(10)) {
    url += ':';
    url += random.pick(PORTS);
  }
  const std::size_t segments = random.below(7);
  for (std::size_t i = 0; i < segments; ++i) {
    url += '/';
    url += random.pick(PATH_WORDS);
    if (random.chance(5)) url += "%20draft";
  }
  if (segments == 0 || random.chance(10)) url += '/';
  if (random.chance(60)) {
    const std::size_t parameters = 1 + random.below(5);
    for (std::size_t i = 0; i < parameters; ++i) {
      url += i == 0 ? '?' : '&';
      url += random.pick(QUERY_KEYS);
      url += '=';
      url += random.pick(QUERY_VALUES);
    }
  }
  if (random.chance(15)) {
    url += '#';
    url += random.pick(FRAGMENTS);
  }
  return url;
}

const std::vector<Case> TYPICAL_HTTPS = [] {
  Random random(0x6b656c766f72696eULL);
  std::vector<Case> cases;
  for (int i = 0; i < 1000; ++i) cases.push_back({typical_https_url(random), std::nullopt});
  return cases;
}();

void parse_all(benchmark::State& state, const std::vector<Case>& cases) {
  if (cases.empty()) {
    state.SkipWithError("no test data (KELVORIN_TESTDATA_DIR)");
    return;
  }
  for (auto _ : state) {
    for (const Case& item : cases) {
      auto url = Url::parse(item.input, item.base ? &*item.base : nullptr);
      benchmark::DoNotOptimize(url);
    }
  }
  const auto count = static_cast<double>(cases.size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cases.size()));
  // Seconds per URL, printed with an SI prefix: "190n" is 190 ns.
  state.counters["time_per_url"] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["urls"] = count;
}

void BM_ParseUrlTestData(benchmark::State& state) {
  static const std::vector<Case> cases = load_urltestdata();
  parse_all(state, cases);
}
BENCHMARK(BM_ParseUrlTestData);

void BM_ParseTypicalHttps(benchmark::State& state) {
  for (const Case& item : TYPICAL_HTTPS) {
    if (!Url::parse(item.input)) {
      state.SkipWithError(("a generated URL does not parse: " + item.input).c_str());
      return;
    }
  }
  parse_all(state, TYPICAL_HTTPS);
}
BENCHMARK(BM_ParseTypicalHttps);

// The same URLs after a space, which the parser trims: they go the state machine's way instead
// of the shortcut for common URLs, so that way's speed stays in view.
void BM_ParseTypicalHttpsAfterSpace(benchmark::State& state) {
  static const std::vector<Case> cases = [] {
    std::vector<Case> spaced;
    for (const Case& item : TYPICAL_HTTPS) spaced.push_back({" " + item.input, std::nullopt});
    return spaced;
  }();
  parse_all(state, cases);
}
BENCHMARK(BM_ParseTypicalHttpsAfterSpace);

}  // namespace

BENCHMARK_MAIN();
