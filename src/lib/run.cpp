#include "lib/run.h"

#include <cstdio>
#include <exception>
#include <optional>

#include "definition/build_app_definition.h"
#include "definition/page_table.h"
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

[[noreturn]] void assemble_and_run() {
  shell::Builder builder;
  register_plugins(builder);
  builder.command_dispatcher(dispatch_shell_command)
      .setup([args = process_arguments()](const shell::AppHandle& app) {
        return setup_shell(app, SetupOptions{.process_args = args});
      })
      .on_page_load(on_splash_loaded);

  // The page table is made here and moved into the thread, which moves the definition out.
  definition::PageTable pages = definition::make_page_table();
  std::optional<shell::AppDefinition> app_definition;
  if (!run_on_definition_thread(
          [&] { app_definition = definition::build_app_definition(std::move(pages)); })) {
    std::fputs("the generated application definition failed while it was being created\n", stderr);
    std::fflush(stderr);
    std::_Exit(shell::FATAL_EXIT_STATUS);
  }

  auto app = builder.build(std::move(*app_definition));
  if (!app) throw shell::FatalError("error while building Kelvorin desktop", app.error().message);
  app->run(on_run_event);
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
