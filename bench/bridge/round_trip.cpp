// A page -> native -> page round trip of a trivial command ("plugin:app|name"), measured
// in a built-in page of the real GTK runtime, admitted by the real access table. Prints the
// median and other percentiles of the time per call over batches of calls.
//
//   tests/tools/with-display build/bench/bridge/bridge_round_trip [BATCHES]

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "bench_app.h"
#include "map_page_provider.h"
#include "definition/build_app_definition.h"
#include "window_shell/builder.h"
#include "window_shell/detail/app_core.h"
#include "window_shell/window.h"

namespace {

using namespace kelvorin::shell;

// Warms up, then times batches of calls with the page's clock, which WebKit coarsens to
// whole milliseconds: a batch of BATCH calls, each awaited before the next starts, gives
// one sample of the time per call to 1/BATCH ms. Reports in the title.
std::string bench_page(int batches) {
  return R"(<!doctype html><script>
    const B = window.__KELVORIN_BRIDGE__;
    const BATCHES = )" +
         std::to_string(batches) + R"(;
    const BATCH = 25;
    async function run() {
      for (let i = 0; i < 200; i++) await B.app.name();
      const samples = [];
      for (let b = 0; b < BATCHES; b++) {
        const t0 = performance.now();
        for (let i = 0; i < BATCH; i++) await B.app.name();
        samples.push((performance.now() - t0) / BATCH);
      }
      samples.sort((a, b) => a - b);
      const at = q => samples[Math.min(samples.length - 1, Math.floor(q * samples.length))];
      const mean = samples.reduce((a, b) => a + b, 0) / samples.length;
      document.title = 'done:' + JSON.stringify({
        calls: BATCHES * BATCH, median_ms: at(0.5), p10_ms: at(0.1), p90_ms: at(0.9),
        max_ms: at(1), mean_ms: mean });
    }
    run();
  </script>)";
}

}  // namespace

int main(int argc, char** argv) {
  const int batches = argc > 1 ? std::atoi(argv[1]) : 200;
  AppDefinition definition =
      kelvorin::definition::build_app_definition(kelvorin::definition::make_page_table());
  definition.pages = std::make_shared<kelvorin::shell::test::MapPageProvider>(
      kelvorin::shell::test::MapPageProvider::Files{{"/bench.html", bench_page(batches)}});

  auto app = kelvorin::bench::start_bench_app(Builder(), std::move(definition), "bench.html");
  if (!app) return 1;

  std::string result;
  while (result.empty()) {
    g_main_context_iteration(nullptr, TRUE);
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr && result.empty(); item = item->next) {
      GtkWidget* box = gtk_bin_get_child(GTK_BIN(item->data));
      if (box == nullptr || !GTK_IS_CONTAINER(box)) continue;
      GList* children = gtk_container_get_children(GTK_CONTAINER(box));
      if (children != nullptr && WEBKIT_IS_WEB_VIEW(children->data)) {
        const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(children->data));
        if (title != nullptr && std::string_view(title).starts_with("done:")) result = title + 5;
      }
      g_list_free(children);
    }
    g_list_free(toplevels);
  }
  std::printf("%s\n", nlohmann::json::parse(result).dump(2).c_str());
  detail::core_of(app->handle()).shut_down();
  return 0;
}
