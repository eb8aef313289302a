#pragma once

// Which page makes a call, as the access authority tells page contexts apart.

#include <expected>
#include <string>
#include <string_view>

#include "window_shell/access/calling_page.h"

namespace kelvorin::shell::bridge {

// The page context of the page that the web view shows at `shown_url` (the main frame's
// URL as the web view reports it) when the calling document reports `document_url` for
// itself. Built-in when the page is on the shell's own scheme and host; remote, identified
// by its full URL, otherwise.
//
// Fails when either URL does not parse or when the two differ other than in the fragment:
// the web view reports the
// URL of a load it has only started (a navigation the shell asked for) while the document
// that calls is still the previous one, and the call must not borrow the next page's
// rights. Pure; any thread.
std::expected<CallingPage, std::string> calling_page_of(std::string_view shown_url,
                                                        std::string_view document_url);

}  // namespace kelvorin::shell::bridge
