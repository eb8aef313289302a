// Costs of the application definition: a lookup with decode of each built-in file, the
// whole build_app_definition, and admission checks over the real access table.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "definition/build_app_definition.h"
#include "window_shell/access/access_authority.h"

namespace kelvorin::definition {
namespace {

// Registered once per table key by register_benchmarks. The table is built before the timed loop,
// so only `get` is measured. Throughput is the size of the last file found times the iteration
// count: 1000 iterations of a 4096-byte file report 4,096,000 bytes.
void BM_PageLookup(benchmark::State& state, std::string key) {
  const PageTable table = make_page_table();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto file = table.get(key);
    // Returning straight after the skip stops the loop, so a key missing from the table times no
    // further lookups.
    if (!file) {
      state.SkipWithError("key not in the table");
      return;
    }
    bytes = file->size();
    benchmark::DoNotOptimize(file);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Times the path of a key that is not in the table, for comparison with the per-key lookups.
void BM_PageLookupAbsent(benchmark::State& state) {
  const PageTable table = make_page_table();
  for (auto _ : state) benchmark::DoNotOptimize(table.get("/missing.html"));
}
BENCHMARK(BM_PageLookupAbsent);

// Each iteration also rebuilds the page table, so the reported time is the full cost from nothing.
void BM_BuildAppDefinition(benchmark::State& state) {
  for (auto _ : state) {
    auto definition = build_app_definition(make_page_table());
    benchmark::DoNotOptimize(definition);
  }
}
BENCHMARK(BM_BuildAppDefinition)->Unit(benchmark::kMicrosecond);

// Built on first use, which happens before any timed loop starts. BM_AdmissionCheck and
// BM_OpenerScope share this one definition.
const shell::AccessAuthority& authority() {
  static const shell::AppDefinition definition = build_app_definition(make_page_table());
  return *definition.access;
}

void BM_AdmissionCheck(benchmark::State& state, std::string key, std::string page_url,
                       std::string window) {
  std::optional<shell::CallingPage> page;
  // An empty `page_url` stands for a built-in page. Any other value must parse, because the parse
  // result is dereferenced without a check.
  if (page_url.empty()) {
    page = shell::CallingPage::builtin();
  } else {
    page = shell::CallingPage::remote(*url::Url::parse(page_url));
  }
  const shell::AccessAuthority& access = authority();
  for (auto _ : state) {
    auto result = access.check(key, window, window, *page);
    benchmark::DoNotOptimize(result);
  }
}

void BM_OpenerScope(benchmark::State& state) {
  const shell::AccessAuthority& access = authority();
  for (auto _ : state) {
    benchmark::DoNotOptimize(access.opener_scope_allows("https://example.com/some/page"));
  }
}
BENCHMARK(BM_OpenerScope);

void register_benchmarks() {
  // Adds one benchmark per key in the table, named by appending the key. For example, key
  // "/index.html" yields "BM_PageLookup/index.html".
  make_page_table().iterate([](std::string_view key, std::span<const unsigned char>) {
    benchmark::RegisterBenchmark(("BM_PageLookup" + std::string(key)).c_str(), BM_PageLookup,
                                 std::string(key));
  });
  struct Check {
    const char* name;
    const char* key;
    const char* page;  // "" for a built-in page
    const char* window;
  };
  const std::string app = std::string(KELVORIN_BENCH_APP_URL) + "/home";
  // `app.c_str()` points into `app`, which stays alive while the loop below copies each field into
  // a std::string.
  const Check checks[] = {
      {"builtin/retry_connect", "retry_connect", "", "main"},
      {"builtin/is_maximized", "plugin:window|is_maximized", "", "main"},
      {"app/open_url", "plugin:opener|open_url", app.c_str(), "main"},
      {"app/is_maximized", "plugin:window|is_maximized", app.c_str(), "main"},
      {"localhost/listen", "plugin:event|listen", "http://localhost:1420/", "main"},
      {"refused-origin/is_maximized", "plugin:window|is_maximized", "https://other.example/",
       "main"},
      {"refused-window/close", "plugin:window|close", "", "other"},
      {"refused-key", "plugin:window|set_title", "", "main"},
  };
  for (const auto& check : checks) {
    benchmark::RegisterBenchmark((std::string("BM_AdmissionCheck/") + check.name).c_str(),
                                 BM_AdmissionCheck, std::string(check.key), std::string(check.page),
                                 std::string(check.window));
  }
}

}  // namespace
}  // namespace kelvorin::definition

int main(int argc, char** argv) {
  // Registration happens before Initialize, so these runtime-named benchmarks exist by the time
  // the filter flags pick what to run.
  kelvorin::definition::register_benchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
