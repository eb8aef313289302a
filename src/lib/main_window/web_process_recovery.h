#pragma once

// What window "main" does when its web content process ends (a crash, the kernel's
// out-of-memory killer, the engine's memory limit): it loads the page it showed again, and
// when the process keeps ending, it shows the built-in offline page instead, whose retry
// brings the web application back.

#include <chrono>
#include <cstddef>
#include <deque>
#include <string_view>

#include "lib/shared_states.h"
#include "window_shell/app_handle.h"
#include "window_shell/window_settings.h"

namespace kelvorin {

// A page that takes the process down as it loads would otherwise be reloaded forever.
inline constexpr std::size_t WEB_PROCESS_ENDS_BEFORE_OFFLINE = 3;
inline constexpr std::chrono::seconds WEB_PROCESS_ENDS_WINDOW{60};

// The recent ends of window "main"'s web content process. Registered by the setup step;
// used on the UI thread only, so it takes no lock.
class WebProcessEnds {
 public:
  enum class Answer { Reload, ShowOffline };

  explicit WebProcessEnds(MonotonicClock clock = std::chrono::steady_clock::now)
      : m_now(std::move(clock)) {}

  // Counts one end now: ShowOffline when this is the WEB_PROCESS_ENDS_BEFORE_OFFLINE-th
  // end within the last WEB_PROCESS_ENDS_WINDOW (this one included), else Reload.
  Answer record();

 private:
  const MonotonicClock m_now;
  std::deque<std::chrono::steady_clock::time_point> m_ends;
};

// The log's name for `reason`: "crashed", "exceeded its memory limit", "ended by the shell".
std::string_view web_process_end_text(shell::WebProcessEnd reason);

// The web-process-end handler of window "main": counts the end in WebProcessEnds (a
// missing state counts as a first end), writes one line, "web_process: <reason>, reloading
// <url>" or "web_process: <reason> <n> times within <s> s, showing bundled offline screen
// (was <url>)", with the URL redacted, and reloads the window or navigates it to the
// built-in offline page. UI thread.
void handle_main_web_process_end(const shell::AppHandle& app, shell::WebProcessEnd reason);

}  // namespace kelvorin
