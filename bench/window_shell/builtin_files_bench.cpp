// The cost of answering a request path from the page provider (the path rules, without
// the provider's own decoding).

#include <benchmark/benchmark.h>

#include "map_page_provider.h"
#include "window_shell/builtin_pages/builtin_files.h"

namespace {

using namespace kelvorin::shell;

// The sizes of the program's own built-in files; only the paths are asked for.
const test::MapPageProvider& pages() {
  static const test::MapPageProvider provider(test::MapPageProvider::Files{
      {"/splash.html", std::string(1704, 'x')},
      {"/splash-windows.html", std::string(4609, 'x')},
      {"/offline.html", std::string(5753, 'x')},
      {"/offline-windows.html", std::string(8537, 'x')},
      {"/shell-chrome.js", std::string(5086, 'x')},
      {"/splash-icon.png", std::string(4786, 'x')},
      {"/index.html", std::string(245, 'x')},
  });
  return provider;
}

void resolve(benchmark::State& state, std::string_view path) {
  for (auto _ : state) benchmark::DoNotOptimize(resolve_builtin_file(pages(), path));
}

BENCHMARK_CAPTURE(resolve, exact_key, std::string_view("/splash.html"));
BENCHMARK_CAPTURE(resolve, html_fallback, std::string_view("/offline"));
BENCHMARK_CAPTURE(resolve, placeholder_fallback, std::string_view("/missing.html"));
BENCHMARK_CAPTURE(resolve, percent_encoded, std::string_view("/%73plash%2Ehtml"));

}  // namespace
