/*
 * Counts recent ends of window "main"'s web process in a 60 s sliding window. For each end, it
 * either reloads the window or sends it to the built-in offline page. handle_main_web_process_end
 * looks up the window and the WebProcessEnds state, lets record() choose, and logs one redacted
 * line before acting.
 */
#include "lib/main_window/web_process_recovery.h"

#include <string>

#include "lib/main_window/main_window.h"
#include "lib/main_window/window_navigation.h"
#include "lib/startup/diagnostic_log.h"
#include "window_shell/builtin_pages/builtin_origin.h"
#include "window_shell/window.h"

namespace kelvorin {

WebProcessEnds::Answer WebProcessEnds::record() {
  const auto now = m_now();
  while (!m_ends.empty() && now - m_ends.front() >= WEB_PROCESS_ENDS_WINDOW) m_ends.pop_front();
  // The deque is pruned just before this push. Ends at 0 s, 30 s and 50 s give three, so
  // ShowOffline. Ends at 0 s, 30 s and 70 s drop the first (70 − 0 ≥ 60), leaving two, so Reload.
  m_ends.push_back(now);
  return m_ends.size() >= WEB_PROCESS_ENDS_BEFORE_OFFLINE ? Answer::ShowOffline : Answer::Reload;
}

std::string_view web_process_end_text(shell::WebProcessEnd reason) {
  switch (reason) {
    case shell::WebProcessEnd::Crashed:
      return "crashed";
    case shell::WebProcessEnd::ExceededMemoryLimit:
      return "exceeded its memory limit";
    case shell::WebProcessEnd::TerminatedByTheShell:
      return "ended by the shell";
  }
  // Reached only for a value outside the listed enumerators.
  return "ended";
}

void handle_main_web_process_end(const shell::AppHandle& app, shell::WebProcessEnd reason) {
  const auto window = app.get_window(MAIN_WINDOW_LABEL);
  if (!window) return;
  const auto ends = app.try_state<WebProcessEnds>();
  // Without the state, every end reloads and none counts toward the offline page.
  const auto answer = ends ? ends->record() : WebProcessEnds::Answer::Reload;
  const auto shown = window->url();
  // A window with no URL is logged as "(no page)".
  const std::string was = shown ? redacted(shown->href()) : std::string("(no page)");
  std::string line = "web_process: ";
  line += web_process_end_text(reason);

  if (answer == WebProcessEnds::Answer::Reload) {
    deep_link_log(app, line + ", reloading " + was);
    (void)window->reload();
    return;
  }
  // Third end within the window: log, then load the offline page. If builtin_url yields nothing,
  // the window is left as it is.
  deep_link_log(app, line + " " + std::to_string(WEB_PROCESS_ENDS_BEFORE_OFFLINE) +
                         " times within " + std::to_string(WEB_PROCESS_ENDS_WINDOW.count()) +
                         " s, showing bundled offline screen (was " + was + ")");
  // The dead process runs no script, so the page cannot be replaced by a location script
  // as the probe does it: the view loads the page itself.
  if (const auto offline = shell::builtin_url(OFFLINE_PAGE)) (void)window->navigate(*offline);
}

}  // namespace kelvorin
