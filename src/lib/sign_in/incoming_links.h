#pragma once

// Every road by which a link reaches the running shell, and the one road on from there to
// a navigation of window "main": pick the link candidates, map each to its sign-in target,
// drop a target handled less than ten seconds before, log the rest and hand them to
// focus_and_navigate. Links arrive as the process's arguments (from the setup step), as the
// desktop's opened-URLs run event, through the deep-link plug-in's two listeners, and from
// a second launch. Any thread: the UI thread and the second-launch receiver may run the
// road at the same time.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"
#include "window_shell/app_handle.h"
#include "window_shell/run_event.h"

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

// The run-event handler: of all run events it acts on the desktop asking the application
// to open URLs, which go to handle_incoming_urls with client_app_url() read now; every
// other event is left to the window shell. UI thread.
void on_run_event(const shell::AppHandle& app, const shell::RunEvent& event);

// The second-launch callback: logs "single-instance: argv=" and the argument list in its
// debug form (each argument redacted), then hands the arguments to handle_incoming_urls
// with client_app_url() read now. The working directory is not read. Runs on the
// single-instance receiver's worker thread, one launch at a time.
void on_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args,
                        const std::string& cwd);

// Registers the two listeners through which links that the desktop opens while the shell
// runs arrive, each with its own copy of `app` and `base`: first one on the deep-link
// plug-in's open-URL hook (URLs), then one directly on the event bus (texts, read by
// read_link_texts; a payload that does not read is ignored without a trace). Both run on
// the emitting thread, one after the other, and stay for the life of the application.
// Once, from the setup step.
void install_deep_link_listeners(const shell::AppHandle& app, std::string base);

// Reading the payload of the "deep-link://new-url" event: one JSON text whose value is an
// array. JSON white space may surround it; anything else after it, or an element of the
// wrong kind, fails the whole payload. The array's strings, decoded, in order; nothing
// when the payload does not read. Pure: safe on any thread.
std::optional<std::vector<std::string>> read_link_texts(std::string_view payload);

}  // namespace kelvorin
