// One launch of a small application with the single-instance plug-in, on the in-memory
// runtime, as the program would be launched.
//
//   launch APP_ID [ARG...]
//       Builds the application for APP_ID with the launch {argv[0], ARG...}. A later
//       launch ends inside the build with status 0, having printed nothing; a launch that
//       cannot be built prints "cannot build: REASON" on standard error and ends with
//       status 1. The running instance prints "primary", then "setup" from its setup step,
//       then one line per launch received: "launch", the working directory and each
//       argument as hex words ("x" + hex). It ends on SIGTERM.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver_output.h"
#include "window_shell/builder.h"
#include "window_shell/plugins/single_instance/single_instance_plugin.h"
#include "window_shell/testing/test_app.h"

namespace shell = kelvorin::shell;
using kelvorin::shell::testing::print_line;

int main(int argc, char** argv) {
  if (argc < 3 || std::string(argv[1]) != "launch") {
    std::fputs("usage: driver launch APP_ID [ARG...]\n", stderr);
    return 2;
  }
  // SIGTERM is taken by sigwait below, on this thread only: block it before any thread
  // starts, so that every thread inherits the mask.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  std::vector<std::string> args{argv[0]};
  args.insert(args.end(), argv + 3, argv + argc);
  auto definition = shell::testing::test_definition();
  definition.config.identifier = argv[2];

  shell::Builder builder;
  builder
      .plugin(std::make_unique<shell::SingleInstancePlugin>(
          args, [](const shell::AppHandle&, std::vector<std::string> launch_args,
                   std::string cwd) { shell::testing::print_launch(cwd, launch_args); }))
      .setup([](const shell::AppHandle&) -> std::expected<void, shell::Error> {
        print_line("setup");
        return {};
      });
  std::optional<shell::testing::TestApp> app;
  try {
    app.emplace(std::move(builder), std::move(definition));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cannot build: %s\n", error.what());
    return 1;
  }
  print_line("primary");
  app->start();

  int signal = 0;
  sigwait(&stop, &signal);
  return 0;
}
