/*
 * Runs the UI loop to its end, delivers Exit, and then ends the process with the loop's status.
 */
#include "window_shell/app.h"

#include <cstdio>
#include <cstdlib>

#include "window_shell/detail/app_core.h"
#include "window_shell/fatal_error.h"

namespace kelvorin::shell {

void App::run(RunEventHandler handler) {
  detail::AppCore& core = detail::core_of(m_handle);
  core.set_run_event_handler(std::move(handler));
  int status = 0;
  try {
    // Any exception from the loop or from the Exit delivery ends the process through the
    // fatal-error path instead.
    status = core.runtime().run_loop();
    core.loop_ended(status);
  } catch (const std::exception& error) {
    exit_with_fatal_error(error.what());
  } catch (...) {
    exit_with_fatal_error("unknown error on the UI thread");
  }
  // Output is flushed before std::exit, which ends the process here, so run never returns.
  std::fflush(nullptr);
  std::exit(status);
}

}  // namespace kelvorin::shell
