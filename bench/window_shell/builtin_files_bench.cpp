// The cost of answering a request path from the page provider (the path rules, without
// the provider's own decoding).

#include <benchmark/benchmark.h>

#include <map>

#include "window_shell/builtin_pages/builtin_files.h"

namespace {

using namespace kelvorin::shell;

class MapProvider final : public PageProvider {
 public:
  std::optional<std::string> get(std::string_view key) const override {
    auto found = m_files.find(key);
    if (found == m_files.end()) return std::nullopt;
    return found->second;
  }
  void iterate(
      const std::function<void(std::string_view, std::span<const unsigned char>)>&) const override {
  }
  std::vector<ScriptHash> script_hashes(std::string_view) const override { return {}; }

 private:
  std::map<std::string, std::string, std::less<>> m_files{
      {"/splash.html", std::string(1704, 'x')},
      {"/splash-windows.html", std::string(4609, 'x')},
      {"/offline.html", std::string(5753, 'x')},
      {"/offline-windows.html", std::string(8537, 'x')},
      {"/shell-chrome.js", std::string(5086, 'x')},
      {"/splash-icon.png", std::string(4786, 'x')},
      {"/index.html", std::string(245, 'x')},
  };
};

void resolve(benchmark::State& state, std::string_view path) {
  MapProvider pages;
  for (auto _ : state) benchmark::DoNotOptimize(resolve_builtin_file(pages, path));
}

BENCHMARK_CAPTURE(resolve, exact_key, std::string_view("/splash.html"));
BENCHMARK_CAPTURE(resolve, html_fallback, std::string_view("/offline"));
BENCHMARK_CAPTURE(resolve, placeholder_fallback, std::string_view("/missing.html"));
BENCHMARK_CAPTURE(resolve, percent_encoded, std::string_view("/%73plash%2Ehtml"));

}  // namespace
