// What the bridge does for every call before the command runs: read the call's text, work
// out the calling page, and ask the access authority, over the real access table.

#include <benchmark/benchmark.h>

#include <string>

#include "definition/build_app_definition.h"
#include "window_shell/access/access_authority.h"
#include "window_shell/bridge/call_message.h"
#include "window_shell/bridge/calling_page_check.h"

namespace kelvorin::shell {
namespace {

const AccessAuthority& authority() {
  static const AppDefinition definition =
      definition::build_app_definition(definition::make_page_table());
  return *definition.access;
}

constexpr std::string_view BUILTIN = "kelvorin-shell://localhost/offline-windows.html";
constexpr std::string_view ALLOWED = "http://127.0.0.1:5173/workspace/board?tab=2#top";
constexpr std::string_view REFUSED = "https://elsewhere.example/";

// The access authority's check alone.
// The origin that the page at `page_url` reports.
std::string origin_of(const std::string& page_url) {
  const auto url = url::Url::parse(page_url);
  return url ? bridge::document_origin_of(*url) : "null";
}

void BM_Check(benchmark::State& state, std::string key, std::string page_url) {
  const auto page = bridge::calling_page_of(page_url, page_url, origin_of(page_url));
  if (!page) return state.SkipWithError("the page URL does not parse");
  const AccessAuthority& access = authority();
  for (auto _ : state) benchmark::DoNotOptimize(access.check(key, "main", "main", *page));
}
BENCHMARK_CAPTURE(BM_Check, builtin_minimize, "plugin:window|minimize", std::string(BUILTIN));
BENCHMARK_CAPTURE(BM_Check, builtin_is_maximized_28_entries, "plugin:window|is_maximized",
                  std::string(BUILTIN));
BENCHMARK_CAPTURE(BM_Check, remote_allowed_retry_connect, "retry_connect", std::string(ALLOWED));
BENCHMARK_CAPTURE(BM_Check, remote_allowed_is_maximized, "plugin:window|is_maximized",
                  std::string(ALLOWED));
BENCHMARK_CAPTURE(BM_Check, remote_refused_all_entries, "plugin:window|is_maximized",
                  std::string(REFUSED));
BENCHMARK_CAPTURE(BM_Check, key_not_in_table, "plugin:window|set_title", std::string(BUILTIN));

// Everything the bridge does per call before the command: decode, page, check.
void BM_AdmissionPath(benchmark::State& state, std::string page_url) {
  const std::string text = R"({"id":17,"command":"plugin:window|is_maximized","args":null})";
  const AccessAuthority& access = authority();
  const std::string origin = origin_of(page_url);
  for (auto _ : state) {
    auto call = bridge::decode_call(text);
    auto page = bridge::calling_page_of(page_url, page_url, origin);
    auto admitted = access.check(call->command, "main", "main", *page);
    benchmark::DoNotOptimize(admitted);
  }
}
BENCHMARK_CAPTURE(BM_AdmissionPath, builtin, std::string(BUILTIN));
BENCHMARK_CAPTURE(BM_AdmissionPath, remote_allowed, std::string(ALLOWED));

}  // namespace
}  // namespace kelvorin::shell
