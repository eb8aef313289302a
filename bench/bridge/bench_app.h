#pragma once

// The application that the bridge's whole-program benchmarks run: the GTK runtime, one
// window "main" of 800 x 600 on a built-in page.

#include <cstdio>
#include <expected>
#include <optional>
#include <string>

#include "gtk_test_support.h"
#include "window_shell/builder.h"
#include "window_shell/window.h"

namespace kelvorin::bench {

// Builds the application from `builder` and `definition` with the window on `start_page`
// and readies its loop; nothing, after saying why on standard error, when that fails.
inline std::optional<shell::App> start_bench_app(shell::Builder builder,
                                                 shell::AppDefinition definition,
                                                 std::string start_page) {
  using namespace kelvorin::shell;
  builder.setup([start_page](const AppHandle& app) -> std::expected<void, Error> {
    WindowSettings settings;
    settings.label = "main";
    settings.start_page = start_page;
    settings.inner_size = {800, 600};
    auto window = build_window(app, std::move(settings));
    if (!window) return std::unexpected(window.error());
    return {};
  });
  auto app = test::build_ready(std::move(builder), std::move(definition));
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().message.c_str());
    return std::nullopt;
  }
  return std::move(*app);
}

}  // namespace kelvorin::bench
