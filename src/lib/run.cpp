/*
 * Assembles the window-shell application and runs it. The deep-link, opener and single-instance
 * plug-ins, the command dispatcher, the setup step, the page-load hook and the focus rule go on
 * one builder. The application definition is built on its own thread, then the app is built and
 * run. A std::exception escaping assembly becomes a fatal-error exit in run().
 */
#include "lib/run.h"

#include <exception>
#include <optional>

#include "definition/build_app_definition.h"
#include "definition/page_table.h"
#include "lib/connectivity/retry_command.h"
#include "lib/main_window/compositing.h"
#include "lib/main_window/main_window.h"
#include "lib/main_window/navigation_handlers.h"
#include "lib/page_load_hook.h"
#include "lib/run_event_handler.h"
#include "lib/sign_in/incoming_links.h"
#include "lib/startup/definition_thread.h"
#include "lib/startup/setup.h"
#include "window_shell/builder.h"
#include "window_shell/fatal_error.h"
#include "window_shell/plugins/deep_link/deep_link_plugin.h"
#include "window_shell/plugins/opener/opener_plugin.h"
#include "window_shell/plugins/single_instance/single_instance_plugin.h"

namespace kelvorin {
namespace {

void register_plugins(shell::Builder& builder, const std::vector<std::string>& args) {
  // The single-instance plug-in gets on_second_instance, which feeds a second launch's arguments
  // to this instance.
  builder.plugin(std::make_unique<shell::DeepLinkPlugin>(args))
      .plugin(std::make_unique<shell::OpenerPlugin>(/*link_click_script=*/true,
                                                    shell::OpenerPlugin::Launcher{},
                                                    open_url_from_page))
      .plugin(std::make_unique<shell::SingleInstancePlugin>(args, on_second_instance));
}

[[noreturn]] void assemble_and_run(const std::vector<std::string>& args) {
  shell::Builder builder;
  register_plugins(builder, args);
  builder.command_dispatcher(dispatch_shell_command)
      .setup([args](const shell::AppHandle& app) {
        return setup_shell(
            app, SetupOptions{.process_args = args, .gpu_renders = detect_gpu_rendering(app)});
      })
      .on_page_load(page_load_hook())
      .focus_on_activate(std::string(MAIN_WINDOW_LABEL));

  // The page table is made here and moved into the thread, which moves the definition out.
  definition::PageTable pages = definition::make_page_table();
  std::optional<shell::AppDefinition> app_definition;
  if (!run_on_definition_thread(
          [&] { app_definition = definition::build_app_definition(std::move(pages)); })) {
    shell::exit_with_fatal_error(
        "the generated application definition failed while it was being created");
  }

  auto app = builder.build(std::move(*app_definition));
  // A build error is thrown as FatalError, which run() catches and turns into the fatal-error
  // exit.
  if (!app) throw shell::FatalError("error while building Kelvorin desktop", app.error().message);
  app->run(handle_run_event);
}

}  // namespace

void run(int argc, const char* const* argv) {
  try {
    // argv is converted to strings once here, and every plug-in and the setup step get this same
    // list.
    assemble_and_run(arguments_as_text(argc, argv));
  } catch (const std::exception& error) {
    shell::exit_with_fatal_error(error.what());
  }
}

}  // namespace kelvorin
