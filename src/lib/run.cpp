#include "lib/run.h"

#include <cstdio>
#include <exception>
#include <optional>

#include "lib/definition_thread.h"
#include "lib/retry_command.h"
#include "lib/run_event_handler.h"
#include "lib/setup.h"
#include "lib/splash_triggers.h"
#include "window_shell/builder.h"
#include "window_shell/fatal_error.h"

namespace kelvorin {
namespace {

// SEAM(plug-ins): the deep-link plug-in, the system opener with its link-click script
// switched on, and the single-instance plug-in calling on_second_instance, in this order,
// once their headers exist.
void register_plugins(shell::Builder& /*builder*/) {}

// SEAM(definition): build_app_definition over make_page_table() once the definition layer
// offers it; until then the configuration's identity only.
shell::AppDefinition build_app_definition() {
  shell::AppDefinition definition;
  definition.config.product_name = "Kelvorin";
  definition.config.version = "1.1.3";
  definition.config.identifier = "example.kelvorin.desktop";
  definition.package.name = "Kelvorin";
  definition.package.version = {1, 1, 3, "", ""};
  return definition;
}

[[noreturn]] void assemble_and_run() {
  shell::Builder builder;
  register_plugins(builder);
  builder.command_dispatcher(dispatch_shell_command)
      .setup([args = process_arguments()](const shell::AppHandle& app) {
        return setup_shell(app, SetupOptions{.process_args = args});
      })
      .on_page_load(on_splash_loaded);

  std::optional<shell::AppDefinition> definition;
  if (!run_on_definition_thread([&] { definition = build_app_definition(); })) {
    std::fputs("the generated application definition failed while it was being created\n", stderr);
    std::fflush(stderr);
    std::_Exit(shell::FATAL_EXIT_STATUS);
  }

  auto app = std::move(builder).build(std::move(*definition));
  if (!app) throw shell::FatalError("error while building Kelvorin desktop", app.error().message);
  std::move(*app).run(on_run_event);
}

}  // namespace

void run() {
  try {
    assemble_and_run();
  } catch (const std::exception& error) {
    shell::exit_with_fatal_error(error.what());
  }
}

}  // namespace kelvorin
