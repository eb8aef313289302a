#pragma once

// The two listeners through which links that the desktop opens while the shell runs reach
// the sign-in handling: one through the deep-link plug-in's open-URL hook (URLs), one
// directly on the event bus (texts). Both run on the emitting thread, one after the other.

#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"
#include "window_shell/app_handle.h"

namespace kelvorin {

// Registers open_url_listener, then new_url_event_listener, each with its own copy of
// `app` and `base`; they stay for the life of the application. Once, from the setup step.
void install_deep_link_listeners(const shell::AppHandle& app, std::string base);

// The URLs of one event, as their serialisations, to handle_incoming_urls.
void open_url_listener(const shell::AppHandle& app, std::string_view base,
                       const std::vector<url::Url>& urls);

// The payload read as a JSON array of strings, to handle_incoming_urls; a payload that
// does not read is ignored without a trace.
void new_url_event_listener(const shell::AppHandle& app, std::string_view base,
                            const std::string& payload);

}  // namespace kelvorin
