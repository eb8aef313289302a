#pragma once

// The one road from an incoming link to a navigation of window "main": pick the link
// candidates, map each to its sign-in target, drop a target handled less than ten seconds
// before, log the rest and hand them to focus_and_navigate. Any thread: the UI thread and
// the second-launch receiver may run it at the same time.

#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"
#include "window_shell/app_handle.h"

namespace kelvorin {

// Whether `target` passes the ten-second duplicate filter under LastDeepLink, recording it
// when it does. A duplicate (same bytes, at most 9 whole seconds since it was handled) is
// logged as "handle_incoming_urls: dropped duplicate -> {}" under the lock and does not
// refresh the time. Passes everything while LastDeepLink is not registered. A poisoned
// lock: FatalError "last deep link lock".
bool passes_duplicate_filter(const shell::AppHandle& app, const std::string& target);

// Texts: process arguments (as UTF-8 text) or the texts of an event or a second launch.
void handle_incoming_urls(const shell::AppHandle& app, std::string_view base,
                          const std::vector<std::string>& texts);

// Parsed URLs, each taken as its serialisation.
void handle_incoming_urls(const shell::AppHandle& app, std::string_view base,
                          const std::vector<url::Url>& urls);

}  // namespace kelvorin
