// Parsing speed per URL (the "time_per_url" counter):
// - every entry of wpt's urltestdata.json that parses, each with its base parsed ahead;
// - twenty typical https URLs: ASCII host, a few path segments, often a query.

#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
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

const std::vector<Case> TYPICAL_HTTPS = [] {
  const char* const inputs[] = {
      "https://app.kelvorin.example/",
      "https://app.kelvorin.example/auth/callback?code=4f9a2c7e&state=xyz123",
      "https://www.example.com/index.html",
      "https://docs.example.org/guide/getting-started/install",
      "https://api.example.net/v2/users/1842/profile?fields=name,email",
      "https://shop.example.com/products/shoes/running?size=42&color=blue",
      "https://news.example.com/2024/05/17/markets-rally-on-rate-hopes",
      "https://cdn.example.com/assets/js/app.3f2a9c.min.js",
      "https://example.com/search?q=url+parser&lang=en&page=2",
      "https://login.example.com/oauth2/authorize?client_id=abc&response_type=code",
      "https://maps.example.com/place/Berlin/@52.52,13.40,12z",
      "https://video.example.com/watch?v=dQw4w9WgXcQ",
      "https://blog.example.io/posts/why-we-rewrote-it",
      "https://static.example.com/img/logo@2x.png",
      "https://forum.example.org/t/how-do-i-configure-this/12345/7",
      "https://example.com:8443/admin/settings",
      "https://support.example.com/hc/en-us/articles/360001234567",
      "https://files.example.com/download/report-2024-q1.pdf?token=9a8b7c",
      "https://www.example.co.uk/about-us",
      "https://example.com/a/b/c/d?x=1#section-2",
  };
  std::vector<Case> cases;
  for (const char* input : inputs) cases.push_back({input, std::nullopt});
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

void BM_ParseTypicalHttps(benchmark::State& state) { parse_all(state, TYPICAL_HTTPS); }
BENCHMARK(BM_ParseTypicalHttps);

}  // namespace

BENCHMARK_MAIN();
