#pragma once

// What window "main" does when a load of the web application ends without a page (the
// server away, a broken connection, an untrusted certificate): instead of leaving the user
// on a dead end, it shows the built-in offline page, whose retry brings the application
// back once its server answers again.

#include <string>
#include <string_view>

#include "window_shell/app_handle.h"
#include "window_shell/window_settings.h"

namespace kelvorin {

// The failure's reason as the log shows it: `failure.reason` with any copy of the failed
// address in it redacted.
std::string load_failure_reason(const shell::LoadFailure& failure);

// The load-failure handler of window "main", judged against the expected host `app_host`.
// Writes one line, "load_failed: <url> (<reason>)", with the URL redacted. For an address
// of the web application (is_web_application_url) the line goes on ", showing bundled
// offline screen", a sign-in target whose load this was goes back into the slot for the
// offline page's retry (keep_failed_sign_in; the line then adds "; the sign-in link waits
// for the retry"), and the window loads the built-in offline page by its full address.
// Anything else (a built-in page, a blob) only writes the line; the page shown stays. UI
// thread.
void handle_main_load_failure(const shell::AppHandle& app, const shell::LoadFailure& failure,
                              std::string_view app_host);

}  // namespace kelvorin
