// The window shell opening one window on a built-in page, as the program does. Prints
// LOADED on the page's first load-finished and keeps running.

#include <map>

#include "bench_page.h"
#include "report.h"
#include "window_shell/builder.h"
#include "window_shell/window.h"

namespace {

using namespace kelvorin::shell;

// A provider that knows only "/splash.html". Every other key yields nothing, iterate visits no
// entries, and no script hashes are listed for any page.
class OnePageProvider final : public PageProvider {
 public:
  std::optional<std::string> get(std::string_view key) const override {
    if (key != "/splash.html") return std::nullopt;
    return std::string(kelvorin::bench::BENCH_PAGE);
  }
  void iterate(
      const std::function<void(std::string_view, std::span<const unsigned char>)>&) const override {
  }
  std::vector<ScriptHash> script_hashes(std::string_view) const override { return {}; }
};

}  // namespace

int main() {
  AppDefinition definition;
  definition.config.product_name = "Kelvorin";
  definition.config.version = "1.1.3";
  definition.config.identifier = "dev.kelvorin.bench";
  definition.pages = std::make_shared<OnePageProvider>();

  Builder builder;
  builder
      .setup([](const AppHandle& app) -> std::expected<void, Error> {
        WindowSettings settings;
        settings.label = "main";
        settings.start_page = "splash.html";
        settings.title = "Kelvorin";
        settings.inner_size = {1280, 800};
        // The window's error is passed up as the setup's own, so a failure to open the window is
        // not silently dropped.
        auto window = build_window(app, std::move(settings));
        if (!window) return std::unexpected(window.error());
        return {};
      })
      .on_page_load([reported = false](const WebView&, const PageLoadEvent& event) mutable {
        if (event.kind == PageLoadKind::Finished && !reported) {
          reported = true;
          kelvorin::bench::report_loaded();
        }
      });
  auto app = builder.build(std::move(definition));
  // A failed build exits with status 1 before any window runs.
  if (!app) return 1;
  app->run({});
}
